#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_button_base.h"

namespace sorvani::app {

// Width rule (window width of the app window): as for the primary button, with a smaller
// share of a narrow window.
double zrSecondaryButtonWidth(double windowWidth, std::optional<double> explicitWidth);

struct ZrSecondaryButtonProps {
  std::string label;
  std::function<void()> onPressed;
  std::optional<double> width;
  bool shrinkWrap = false;
  std::optional<Color> backgroundColor;
  std::optional<Color> foregroundColor;
  std::optional<Color> borderColor;
  std::string leadingIcon;
};

class ZrSecondaryButton : public ZrButtonBase {
 public:
  explicit ZrSecondaryButton(ZrSecondaryButtonProps props);
  const ZrSecondaryButtonProps& props() const { return props_; }

 private:
  ZrSecondaryButtonProps props_;
};

}  // namespace sorvani::app
