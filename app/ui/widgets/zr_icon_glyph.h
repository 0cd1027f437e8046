#pragma once

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

// Draws one glyph; used by ZrIcon and wherever a control paints an icon itself.
class ZrIconGlyph : public Gtk::DrawingArea {
 public:
  ZrIconGlyph(std::string icon, double size, std::optional<Color> color = std::nullopt);
  void setIcon(const std::string& icon);
  void setColor(std::optional<Color> color);
  void setSize(double size);
  const std::string& icon() const { return icon_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string icon_;
  double size_;
  std::optional<Color> color_;
};

}  // namespace sorvani::app
