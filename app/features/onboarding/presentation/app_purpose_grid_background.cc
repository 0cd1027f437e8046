#include "app/features/onboarding/presentation/app_purpose_grid_background.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/features/onboarding/presentation/app_purpose_paint.h"
#include "app/ui/widgets/entrance_animation.h"

namespace sorvani::app {

using namespace app_purpose_paint;

AppPurposeGridBackground::AppPurposeGridBackground()
    : breathe_(*this, 5600, FrameAnim::Mode::pingPong, [this] {
        // The glow is a full-window layer: a frame is worth painting only once its
        // brightest point (the centre, which changes most) moves by kGlowSteps colour steps.
        double e = onbEaseInOut(breathe_.value());
        int level = glowLevel(e) / kGlowSteps;
        if (level == drawnLevel_) return;
        drawnLevel_ = level;
        drawnEase_ = e;
        queue_draw();
      }) {
  set_name("app-purpose-background");
  // The glow's centre changes by at most about 8 colour steps a second.
  breathe_.setPace(kGlowFps);
  set_has_window(false);  // decoration: takes no input
  signal_map().connect_notify([this] {
    if (animationsEnabled()) breathe_.start();
  });
  signal_unmap().connect_notify([this] { breathe_.stop(); });
}

void AppPurposeGridBackground::on_size_allocate(Gtk::Allocation& a) {
  dropLayers();
  Gtk::DrawingArea::on_size_allocate(a);
}

void AppPurposeGridBackground::on_unrealize() {
  dropLayers();  // surfaces of the window's kind
  Gtk::DrawingArea::on_unrealize();
}

int AppPurposeGridBackground::grainDotCount(double width, double height) {
  return static_cast<int>(std::clamp(width * height / 2800.0, 80.0, 220.0));
}

int AppPurposeGridBackground::glowLevel(double e) { return static_cast<int>(std::lround(255 * (0.18 + 0.12 * e))); }

void AppPurposeGridBackground::dropLayers() {
  base_.clear();
  grain_.clear();
  glow_.clear();
  drawnLevel_ = -1;
}

void AppPurposeGridBackground::makeLayers(const Cairo::RefPtr<Cairo::Context>& target, int w, int h) {
  // Surfaces of the target's kind (on X11 they live on the server), painted once per size.
  base_ = Cairo::Surface::create(target->get_target(), Cairo::CONTENT_COLOR, w, h);
  auto cr = Cairo::Context::create(base_);
  setColor(cr, kSurface);
  cr->paint();
  setColor(cr, kOnSurface, 0.05);
  cr->set_line_width(1);
  for (double x = 0; x < w; x += 28) {
    cr->move_to(x + 0.5, 0);
    cr->line_to(x + 0.5, h);
  }
  for (double y = 0; y < h; y += 28) {
    cr->move_to(0, y + 0.5);
    cr->line_to(w, y + 0.5);
  }
  cr->stroke();

  grain_ = Cairo::Surface::create(target->get_target(), Cairo::CONTENT_COLOR_ALPHA, w, h);
  auto gr = Cairo::Context::create(grain_);
  // The generator starts from 42 for every size, so the grain never moves.
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> unit(0, 1);
  int n = grainDotCount(w, h);
  setColor(gr, kOnSurface, 0.08);
  for (int i = 0; i < n; ++i) {
    double x = unit(rng) * w;
    double y = unit(rng) * h;
    gr->arc(x, y, 0.6, 0, 2 * M_PI);
    gr->fill();
  }
}

bool AppPurposeGridBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width(), h = get_allocated_height();
  if (w <= 0 || h <= 0) return true;
  if (!base_) makeLayers(cr, w, h);
  cr->set_source(base_, 0, 0);
  cr->paint();
  // The glow as last committed: a partial repaint (another picture's box) matches the rest.
  if (drawnLevel_ < 0) {
    drawnEase_ = onbEaseInOut(breathe_.value());
    drawnLevel_ = glowLevel(drawnEase_) / kGlowSteps;
  }
  double e = drawnEase_;
  // The glow is a smooth ramp over hundreds of pixels: it is worked out at a quarter of the
  // size (a sixteenth of the pixels) and stretched, which stays within a colour step of the
  // full-size gradient and costs the X server a fraction of it.
  constexpr int kShrink = 4;
  int gw = (w + kShrink - 1) / kShrink + 1, gh = (h + kShrink - 1) / kShrink + 1;
  if (!glow_ || glowLevel_ != drawnLevel_) {
    if (!glow_) glow_ = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, gw, gh);
    auto gc = Cairo::Context::create(glow_);
    gc->set_operator(Cairo::OPERATOR_SOURCE);
    gc->scale(1.0 / kShrink, 1.0 / kShrink);
    double r = (0.82 + 0.12 * e) * std::min(w, h);
    double cx = w / 2.0, cy = h / 2.0 - 0.08 * h / 2.0;
    auto g = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, r);
    g->add_color_stop_rgba(0, kSecondary.r, kSecondary.g, kSecondary.b, 0.18 + 0.12 * e);
    g->add_color_stop_rgba(1, kSecondary.r, kSecondary.g, kSecondary.b, 0);
    gc->set_source(g);
    gc->paint();
    glowLevel_ = drawnLevel_;
  }
  cr->save();
  cr->scale(kShrink, kShrink);
  auto stretched = Cairo::SurfacePattern::create(glow_);
  stretched->set_filter(Cairo::FILTER_BILINEAR);
  stretched->set_extend(Cairo::EXTEND_PAD);
  cr->set_source(stretched);
  cr->paint();
  cr->restore();
  cr->set_source(grain_, 0, 0);
  cr->paint();
  return true;
}

}  // namespace sorvani::app
