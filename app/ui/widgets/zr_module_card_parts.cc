/*
 * Builds the small widgets that cards and tiles place inside themselves. The footer stacks a text
 * row over a hand-drawn bar and feeds both the same clamped percentage, so the number and the bar
 * agree. The widgets are managed, so the container they are added to owns them.
 */
#include "app/ui/widgets/zr_module_card_parts.h"

#include <algorithm>

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// Draws the track over the full width, then the filled part on top of it. It relies on its builder
// to pass a percentage from 0 to 100, as on_draw does not limit it.
class ProgressBar : public Gtk::DrawingArea {
 public:
  ProgressBar(int percent, std::optional<Color> accent) : percent_(percent), accent_(accent) {
    set_size_request(-1, 4);
    set_name("zr-progress-bar");
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    double w = get_allocated_width(), h = get_allocated_height();
    zrRoundedRect(cr, 0, 0, w, h, 8);
    zrSetSource(cr, s.surfaceContainerHighest);
    cr->fill();
    // At 40 percent a bar 200 wide is filled for 80; at 0 only the track is painted.
    double f = percent_ / 100.0;
    if (f > 0) {
      zrRoundedRect(cr, 0, 0, w * f, h, 8);
      zrSetSource(cr, accent_.value_or(s.primary));
      cr->fill();
    }
    return true;
  }

 private:
  int percent_;
  std::optional<Color> accent_;
};

}  // namespace

// Out-of-range input goes to the nearer end: -5 gives 0 and 130 gives 100.
int clampProgressPercent(int progress) { return std::clamp(progress, 0, 100); }

Gtk::Widget* buildZrProgressFooter(const std::string& label, int percent, std::optional<Color> accent) {
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* l = zrLabel(label, {"zr-label-small", "zr-muted"});
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  // The label takes the spare width and is the one to be cut, so the percentage beside it stays
  // whole.
  row->pack_start(*l, true, true);
  auto* p = zrLabel(std::to_string(clampProgressPercent(percent)) + "%", {"zr-label-small", "zr-muted"});
  p->set_name("zr-progress-percent");
  row->pack_end(*p, Gtk::PACK_SHRINK);
  col->pack_start(*row, Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::make_managed<ProgressBar>(clampProgressPercent(percent), accent), Gtk::PACK_SHRINK);
  return col;
}

Gtk::Widget* buildZrModuleDoneMark() {
  auto* g = Gtk::make_managed<ZrIconGlyph>("zr-check-circle-symbolic", 20, zrDefaultColors().primary);
  g->set_name("zr-done-mark");
  g->get_accessible()->set_name("\u2713");
  return g;
}

}  // namespace sorvani::app
