#include "app/ui/widgets/zr_icon_glyph.h"

#include <cmath>
#include <utility>

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrIconGlyph::ZrIconGlyph(std::string icon, double size, std::optional<Color> color)
    : icon_(std::move(icon)), size_(size), color_(color) {
  // Drawn on its parent's window: a window of its own would sit over the event window of a
  // button that gets a new glyph while shown, and the button's clicks would go nowhere.
  set_has_window(false);
  int px = static_cast<int>(std::ceil(size_));
  set_size_request(px, px);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  signal_style_updated().connect([this] { queue_draw(); });
}

void ZrIconGlyph::setIcon(const std::string& icon) {
  if (icon == icon_) return;
  icon_ = icon;
  queue_draw();
}

void ZrIconGlyph::setColor(std::optional<Color> color) {
  color_ = color;
  queue_draw();
}

void ZrIconGlyph::setSize(double size) {
  size_ = size;
  int px = static_cast<int>(std::ceil(size_));
  set_size_request(px, px);
  queue_draw();
}

bool ZrIconGlyph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Color c;
  if (color_) {
    c = *color_;
  } else {
    auto rgba = get_style_context()->get_color(get_state_flags());
    c = Color::fromRgb(rgba.get_red(), rgba.get_green(), rgba.get_blue(), rgba.get_alpha());
  }
  zrPaintIcon(cr, icon_, size_, c, get_allocated_width() / 2.0, get_allocated_height() / 2.0);
  return true;
}

}  // namespace sorvani::app
