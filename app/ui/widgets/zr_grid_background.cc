#include "app/ui/widgets/zr_grid_background.h"

#include <cstdint>

#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_colors.h"

namespace sorvani::app {

ZrGridBackground::ZrGridBackground(double cellSize) : cell_(cellSize) {
  // Decoration: without a window of its own it takes no input from what lies under it.
  set_has_window(false);
  set_hexpand(true);
  set_vexpand(true);
}

void ZrGridBackground::on_unrealize() {
  lines_.clear();  // a surface of the window's kind
  Gtk::DrawingArea::on_unrealize();
}

bool ZrGridBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  int w = get_allocated_width(), h = get_allocated_height();
  if (w <= 0 || h <= 0) return true;
  // Under moving pieces the grid is repainted many times a second: its lines are drawn once
  // per size and colour into a surface of the window's kind, then copied.
  if (!lines_ || linesW_ != w || linesH_ != h || linesArgb_ != s.primary.argb) {
    lines_ = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_ALPHA, w, h);
    linesW_ = w;
    linesH_ = h;
    linesArgb_ = s.primary.argb;
    auto lc = Cairo::Context::create(lines_);
    lc->set_source_rgba(0, 0, 0, 0.06);
    lc->set_line_width(1);
    for (double x : gridLinePositions(w, cell_)) {
      lc->move_to(x + 0.5, 0);
      lc->line_to(x + 0.5, h);
    }
    for (double y : gridLinePositions(h, cell_)) {
      lc->move_to(0, y + 0.5);
      lc->line_to(w, y + 0.5);
    }
    lc->stroke();
  }
  zrSetSource(cr, s.primary);
  cr->mask(lines_, 0, 0);
  return true;
}

}  // namespace sorvani::app
