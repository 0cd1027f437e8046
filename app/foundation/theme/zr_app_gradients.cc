/*
 * Derives the three-colour brand gradient from a scheme and blends two gradients position by
 * position.
 */
#include "app/foundation/theme/zr_app_gradients.h"

namespace sorvani::app {

ZrAppGradients ZrAppGradients::fromColorScheme(const ColorScheme& scheme) {
  Color start = scheme.primary;
  Color end = scheme.primaryContainerOrPrimary();
  return ZrAppGradients(LinearGradient{{-1, -1}, {1, 1}, {start, Color::lerp(start, end, 0.55), end}});
}

ZrAppGradients ZrAppGradients::lerp(const ThemeExtension* other, double t) const {
  const auto* o = dynamic_cast<const ZrAppGradients*>(other);
  if (!o) return *this;
  const auto& a = brandGradient.colors;
  const auto& b = o->brandGradient.colors;
  auto at = [](const std::vector<Color>& v, std::size_t i) {
    if (v.empty()) return Color(0);
    return i < v.size() ? v[i] : v.front();
  };
  LinearGradient g{brandGradient.begin, brandGradient.end, {}};
  // The result has three colours whatever the input lengths: a list of one colour counts as that
  // colour three times, an empty one as Color(0), and entries past the third are ignored.
  for (std::size_t i = 0; i < 3; ++i) g.colors.push_back(Color::lerp(at(a, i), at(b, i), t));
  return ZrAppGradients(std::move(g));
}

}  // namespace sorvani::app
