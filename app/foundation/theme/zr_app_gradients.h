#pragma once
// The brand gradient that the logo and the avatars paint, carried by each theme.

#include <memory>
#include <vector>

#include "app/foundation/theme/color_scheme.h"

namespace sorvani::app {

// Something a theme carries besides its colours; blended while themes animate.
class ThemeExtension {
 public:
  virtual ~ThemeExtension() = default;
  virtual std::shared_ptr<const ThemeExtension> lerpWith(const ThemeExtension* other, double t) const = 0;
};

// A point of a box in -1..1 on each axis: (-1,-1) top left, (1,1) bottom right.
struct GradientAlignment {
  double x = 0, y = 0;
  bool operator==(const GradientAlignment&) const = default;
};

struct LinearGradient {
  GradientAlignment begin{-1, -1};
  GradientAlignment end{1, 1};
  std::vector<Color> colors;
  bool operator==(const LinearGradient&) const = default;
};

class ZrAppGradients : public ThemeExtension {
 public:
  explicit ZrAppGradients(LinearGradient brandGradient) : brandGradient(std::move(brandGradient)) {}

  // Primary, 55 % of the way to the primary container, the primary container (the primary
  // stands in for a missing container); top left to bottom right.
  static ZrAppGradients fromColorScheme(const ColorScheme& scheme);

  // Another kind of extension leaves this one unchanged; otherwise the colours are blended
  // pairwise (a shorter list lends its first colour) and begin/end are kept.
  ZrAppGradients lerp(const ThemeExtension* other, double t) const;
  std::shared_ptr<const ThemeExtension> lerpWith(const ThemeExtension* other, double t) const override {
    return std::make_shared<ZrAppGradients>(lerp(other, t));
  }

  LinearGradient brandGradient;
  bool operator==(const ZrAppGradients& o) const { return brandGradient == o.brandGradient; }
};

}  // namespace sorvani::app
