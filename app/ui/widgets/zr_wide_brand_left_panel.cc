/*
 * Layers the brand hero over a backdrop: the backdrop is the overlay's main child, the hero an
 * overlay child inset by 24 pixels.
 */
#include "app/ui/widgets/zr_wide_brand_left_panel.h"

#include "app/ui/widgets/zr_brand_backdrop.h"

namespace sorvani::app {

ZrWideBrandLeftPanel::ZrWideBrandLeftPanel() {
  set_name("auth_wide_split_left");
  add(*brandBackdrop());
  hero_ = Gtk::make_managed<ZrOrbitalBrandHero>(1.55, true);
  hero_->set_margin_start(24);
  hero_->set_margin_end(24);
  hero_->set_margin_top(24);
  hero_->set_margin_bottom(24);
  add_overlay(*hero_);
  show_all_children();
}

}  // namespace sorvani::app
