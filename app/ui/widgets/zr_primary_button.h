#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_button_base.h"

namespace sorvani::app {

// Width rule (window width of the app window). `explicitWidth` is used unchanged (an
// infinite one means "as wide as the parent"); otherwise the base width, capped at 400.
double zrPrimaryButtonWidth(double windowWidth, std::optional<double> explicitWidth);

struct ZrPrimaryButtonProps {
  std::string label;
  std::function<void()> onPressed;  // none disables the button
  bool isLoading = false;
  std::optional<double> width;
  bool shrinkWrap = false;
  std::optional<Color> backgroundColor;
  std::optional<Color> foregroundColor;
  std::string leadingIcon;
  std::string trailingIcon;
};

class ZrPrimaryButton : public ZrButtonBase {
 public:
  explicit ZrPrimaryButton(ZrPrimaryButtonProps props);
  void setLoading(bool loading);
  void setLabel(const std::string& label);
  void setOnPressed(std::function<void()> onPressed);
  bool isLoading() const { return props_.isLoading; }
  const ZrPrimaryButtonProps& props() const { return props_; }

 private:
  void rebuildContent();
  ZrPrimaryButtonProps props_;
};

}  // namespace sorvani::app
