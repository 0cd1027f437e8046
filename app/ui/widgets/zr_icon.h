#pragma once
// ZrIcon: a symbolic icon at a size and colour, optionally a round tappable button with a
// tooltip. Icon names are the desktop icon theme's, plus the kit's own "zr-…" glyphs.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

struct ZrIconProps {
  std::string icon;
  double size = 20;
  std::optional<Color> color;  // default: the theme's foreground colour
  std::function<void()> onTap;
  std::string tooltip;
  bool interactive = false;  // set together with onTap
};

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

// The kit's own glyphs ("zr-…" names) as written: the elements of a 24 x 24 SVG viewBox.
const std::map<std::string, std::string>& zrOwnGlyphSources();

// The icon at `size` in `color`, made once per size and colour (an LRU cache of a few MB);
// null when the name is unknown.
Cairo::RefPtr<Cairo::ImageSurface> zrIconSurface(const std::string& icon, int size, Color color);
// The same as a pixbuf (for GTK widgets that take one).
Glib::RefPtr<Gdk::Pixbuf> zrIconPixbuf(const std::string& icon, int size, Color color);
// Paints the icon centred at (cx, cy).
void zrPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& icon, double size, Color color, double cx,
                 double cy);

}  // namespace sorvani::app
