/*
 * Stacks a faint grid over a painted gradient in one new overlay, reading the colour scheme on
 * every draw.
 */
#include "app/ui/widgets/zr_brand_backdrop.h"

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_grid_background.h"

namespace sorvani::app {

namespace {

// Surface above the middle, then surface, surface and primary container to the bottom edge.
void paintBrandGradient(const Cairo::RefPtr<Cairo::Context>& cr, const ColorScheme& s, double w, double h) {
  // Fills the whole area first, because the gradient rectangle covers only the lower half.
  zrSetSource(cr, s.surface);
  cr->paint();
  auto g = Cairo::LinearGradient::create(0, h / 2, 0, h);
  auto stop = [&](double at, Color c) {
    g->add_color_stop_rgba(at, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  };
  // Two equal stops hold the colour flat: with h = 800 the blend starts at 600, not 400.
  stop(0, s.surface);
  stop(0.5, s.surface);
  stop(1, s.primaryContainerOrPrimary());
  cr->set_source(g);
  cr->rectangle(0, h / 2, w, h / 2);
  cr->fill();
}

class BrandGradient : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    paintBrandGradient(cr, zrColorsOf(*this), get_allocated_width(), get_allocated_height());
    return true;
  }
};

}  // namespace

Gtk::Overlay* brandBackdrop() {
  auto* o = Gtk::make_managed<Gtk::Overlay>();
  o->add(*Gtk::make_managed<BrandGradient>());
  auto* grid = Gtk::make_managed<ZrGridBackground>(22);
  o->add_overlay(*grid);
  // Lets pointer events through the grid to what lies beneath.
  o->set_overlay_pass_through(*grid, true);
  return o;
}

}  // namespace sorvani::app
