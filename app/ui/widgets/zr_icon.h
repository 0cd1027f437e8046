#pragma once
// ZrIcon: a symbolic icon at a size and colour, optionally a round tappable button with a
// tooltip.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_icon_glyph.h"

namespace sorvani::app {

struct ZrIconProps {
  std::string icon;
  double size = 20;
  std::optional<Color> color;  // default: the theme's foreground colour
  std::function<void()> onTap;
  std::string tooltip;
  bool interactive = false;  // set together with onTap
};

class ZrIcon : public Gtk::Bin {
 public:
  explicit ZrIcon(ZrIconProps props);
  const ZrIconProps& props() const { return props_; }
  ZrIconGlyph& glyph() { return *glyph_; }
  // The button when the icon is tappable, else null.
  Gtk::Button* button() { return button_; }
  void setIcon(const std::string& icon) {
    glyph_->setIcon(icon);
    props_.icon = icon;
  }
  void setColor(std::optional<Color> c) {
    glyph_->setColor(c);
    props_.color = c;
  }

 private:
  ZrIconProps props_;
  ZrIconGlyph* glyph_ = nullptr;
  Gtk::Button* button_ = nullptr;
};

}  // namespace sorvani::app
