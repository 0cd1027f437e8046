#pragma once

#include <gtkmm.h>

#include "app/ui/widgets/zr_orbital_brand_hero.h"

namespace sorvani::app {

// The brand panel of the wide sign-in layout.
class ZrWideBrandLeftPanel : public Gtk::Overlay {
 public:
  ZrWideBrandLeftPanel();
  ZrOrbitalBrandHero& hero() { return *hero_; }

 private:
  ZrOrbitalBrandHero* hero_;
};

}  // namespace sorvani::app
