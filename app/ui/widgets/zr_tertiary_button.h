/*
 * Declares a button configured by a props struct that is handed over once, at construction.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_button_base.h"

namespace sorvani::app {

struct ZrTertiaryButtonProps {
  std::string label;
  std::function<void()> onPressed;
  // Empty means the button's own width, up to 400; infinity is accepted too.
  std::optional<double> width;
  std::optional<Color> color;
};

class ZrTertiaryButton : public ZrButtonBase {
 public:
  explicit ZrTertiaryButton(ZrTertiaryButtonProps props);

 private:
  ZrTertiaryButtonProps props_;
};

}  // namespace sorvani::app
