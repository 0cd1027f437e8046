#pragma once
// The app-purpose page's background: grid, breathing glow and a fixed grain.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/frame_anim.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

class AppPurposeGridBackground : public Gtk::DrawingArea {
 public:
  AppPurposeGridBackground();
  // Dots the grain layer draws for a size.
  static int grainDotCount(double width, double height);
  // The glow's opacity at its centre in colour steps (0..255) for an eased value e.
  static int glowLevel(double e);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_unrealize() override;

 private:
  void makeLayers(const Cairo::RefPtr<Cairo::Context>& target, int w, int h);
  void dropLayers();
  FrameAnim breathe_;
  // The still layers, painted once per size: colour and grid under the glow, grain over it.
  Cairo::RefPtr<Cairo::Surface> base_, grain_;
  // The glow at a quarter of the size, for the level it was made for.
  Cairo::RefPtr<Cairo::Surface> glow_;
  int glowLevel_ = -1;
  int drawnLevel_ = -1;
  double drawnEase_ = 0;
};

}  // namespace sorvani::app
