#pragma once

#include <cstdint>
#include <memory>

#include <gtkmm.h>

#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_window_shown.h"

namespace sorvani::app {

// The glow that wanders over the sign-in page; dimmer over the form. Ignores input.
class ZrAuthViewportSpotlight : public Gtk::DrawingArea {
 public:
  ZrAuthViewportSpotlight();
  void setFormRect(const ZrRect& r) { form_ = r; }
  ZrPoint center() const { return center_; }
  double coreOpacity() const;
  ZrPacedAnimation& animation() { return *anim_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_unrealize() override;

 private:
  void onFrame(double v);
  ZrRect form_;
  ZrPoint center_{-1000, -1000};
  std::unique_ptr<ZrPacedAnimation> anim_;
  struct Sprite {
    Cairo::RefPtr<Cairo::Surface> surface;
    std::uint32_t argb = 0;
  };
  Sprite sprites_[2];  // away from the form, over it
};

}  // namespace sorvani::app
