#include "app/ui/widgets/zr_auth_viewport_spotlight.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "app/ui/widgets/zr_brand_pace.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_paint.h"

namespace sorvani::app {

namespace {

constexpr double kSpotlightPeriodMs = 10400;
// The spotlight (a soft glow that crosses the window in seconds) moves on once it is
// kSpotlightStepPx away from where it was drawn.
constexpr double kSpotlightStepPx = 12;

}  // namespace

ZrAuthViewportSpotlight::ZrAuthViewportSpotlight() {
  set_name("zr-auth-spotlight");
  // Laid over the page: a window of its own would take the pointer and the wheel from the
  // form (an overlay's pass-through covers only the overlay's window, not one inside it).
  set_has_window(false);
  set_hexpand(true);
  set_vexpand(true);
  anim_ = std::make_unique<ZrPacedAnimation>(*this, kSpotlightPeriodMs, kBrandFps, [this](double v) { onFrame(v); });
}

double ZrAuthViewportSpotlight::coreOpacity() const { return form_.contains(center_.x, center_.y) ? 0.62 : 1.0; }

namespace {
// The halo reaches 46 from the centre; the core's glow 7 + 20 / 2.
constexpr int kSpotlightReach = 47;

// The halo, the core's glow and the core around (reach, reach).
void paintSpotlight(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double alpha, bool inside, double cx, double cy) {
  auto halo = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, 46);
  halo->add_color_stop_rgba(0, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, alpha);
  halo->add_color_stop_rgba(1, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, 0);
  cr->set_source(halo);
  cr->arc(cx, cy, 46, 0, 2 * M_PI);
  cr->fill();
  // Glow of the core dot: blur 20, spread 1.
  zrPaintCircleShadow(cr, cx, cy, 7, c.withOpacity(inside ? 0.5704 : 0.92), 0, 20);
  zrSetSource(cr, c, inside ? 0.62 : 1.0);
  cr->arc(cx, cy, 6, 0, 2 * M_PI);
  cr->fill();
}
}  // namespace

void ZrAuthViewportSpotlight::on_unrealize() {
  for (auto& sprite : sprites_) sprite = {};
  Gtk::DrawingArea::on_unrealize();
}

void ZrAuthViewportSpotlight::onFrame(double v) {
  double w = get_allocated_width(), h = get_allocated_height();
  if (w <= 0 || h <= 0) return;
  ZrPoint old = center_, next = authViewportSpotlightCenter(w, h, 2 * M_PI * v);
  if (std::hypot(next.x - old.x, next.y - old.y) < kSpotlightStepPx &&
      form_.contains(old.x, old.y) == form_.contains(next.x, next.y)) {
    return;
  }
  center_ = next;
  ZrBeat::noteRepaint();
  // Only the spotlight changes: repaint its box, old and new.
  const int reach = kSpotlightReach + 1;
  for (const ZrPoint& p : {old, center_}) {
    queue_draw_area(static_cast<int>(std::lround(p.x)) - reach, static_cast<int>(std::lround(p.y)) - reach, 2 * reach,
                    2 * reach);
  }
}

bool ZrAuthViewportSpotlight::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height();
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return false;
  if (center_.x < -500) center_ = authViewportSpotlightCenter(w, h, 2 * M_PI * anim_->value());
  Color c = zrColorsOf(*this).secondary;
  bool inside = form_.contains(center_.x, center_.y);
  // The spotlight is painted once per colour and place (over the form or not) into a surface
  // of the window's kind, then only copied on each frame, on whole pixels.
  auto& sprite = sprites_[inside ? 1 : 0];
  if (!sprite.surface || sprite.argb != c.argb) {
    int side = 2 * kSpotlightReach;
    sprite.surface = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, side, side);
    sprite.argb = c.argb;
    paintSpotlight(Cairo::Context::create(sprite.surface), c, spotlightAlphaForForm(center_, form_, 0.52), inside,
                   kSpotlightReach, kSpotlightReach);
  }
  cr->set_source(sprite.surface, std::lround(center_.x) - kSpotlightReach, std::lround(center_.y) - kSpotlightReach);
  cr->paint();
  return true;
}

}  // namespace sorvani::app
