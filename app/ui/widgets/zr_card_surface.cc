/*
 * Draws a button entirely by hand as a rounded card, using the theme's colours at each draw.
 * Selection, hover, press and focus change only the painting, not the requested size, so they need
 * a redraw and no new layout.
 */
#include "app/ui/widgets/zr_card_surface.h"

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrCardSurface::ZrCardSurface(double radius, bool selected) : radius_(radius), selected_(selected) {
  ensureZrStyles();
  zrAddClasses(*this, {"zr-flat", "zr-card-surface"});
  set_app_paintable(true);
  zrRedrawOnStyle(*this);
}

void ZrCardSurface::setSelected(bool selected) {
  selected_ = selected;
  queue_draw();
}

// Paints from back to front: shadow, surface, child, state tint, border, focus ring. The border
// comes after the child so that content reaching the edge cannot cover it.
bool ZrCardSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  double w = get_allocated_width(), h = get_allocated_height();
  if (selected_) zrPaintShadow(cr, 2, 2, w - 4, h - 4, radius_, s.shadow.withOpacity(0.35), 3, 8);
  zrRoundedRect(cr, 1, 1, w - 2, h - 2, radius_);
  zrSetSource(cr, s.surface);
  cr->fill();
  // Children paint inside the rounded shape.
  cr->save();
  zrRoundedRect(cr, 1, 1, w - 2, h - 2, radius_);
  cr->clip();
  if (auto* child = get_child()) propagate_draw(*child, cr);
  if (get_state_flags() & (Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE)) {
    zrSetSource(cr, s.onSurface, (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) ? 0.10 : 0.05);
    cr->paint();
  }
  cr->restore();
  // A stroke is centred on its path. The 2 px line at inset 2 and the 1 px line at inset 1.5 both
  // start at 1, flush with the filled surface.
  zrRoundedRect(cr, selected_ ? 2 : 1.5, selected_ ? 2 : 1.5, w - (selected_ ? 4 : 3), h - (selected_ ? 4 : 3),
                radius_);
  if (selected_) {
    zrSetSource(cr, s.primary);
    cr->set_line_width(2);
  } else {
    zrSetSource(cr, s.outlineVariant, 0.55);
    cr->set_line_width(1);
  }
  cr->stroke();
  if (has_visible_focus()) {
    zrRoundedRect(cr, 3, 3, w - 6, h - 6, std::max(0.0, radius_ - 2));
    zrSetSource(cr, s.primary, 0.8);
    cr->set_line_width(2);
    cr->stroke();
  }
  // Returning true ends the draw here, so the stock button look is not painted on top.
  return true;
}

}  // namespace sorvani::app
