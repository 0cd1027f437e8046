/*
 * Draws upper-cased initials centred on a filled circle. The text is settled in the constructor,
 * which also uses it as the accessible name; colours and sizes are read on each draw.
 */
#include "app/ui/widgets/zr_avatar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrAvatar::ZrAvatar(std::string initials) {
  // GLib returns a new string that the caller must free, so it is copied first.
  gchar* up = g_utf8_strup(initials.c_str(), -1);
  shown_ = up;
  g_free(up);
  if (shown_.empty()) shown_ = "?";
  set_size_request(40, 40);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_name("zr-avatar");
  get_accessible()->set_name(shown_);
}

bool ZrAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  double w = get_allocated_width(), h = get_allocated_height();
  double r = std::min(w, h) / 2;
  zrSetSource(cr, s.primary);
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  cr->fill();
  auto layout = zrTextLayout(*this, shown_, 18, 600);
  int tw, th;
  layout->get_pixel_size(tw, th);
  zrSetSource(cr, s.onPrimary);
  // Cairo places the layout by its top left corner: text 22 wide in a width of 40 starts at 20 -
  // 11 = 9.
  cr->move_to(w / 2 - tw / 2.0, h / 2 - th / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace sorvani::app
