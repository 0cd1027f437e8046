/*
 * Paints a sample exam clock: a ring, a time text, eight bars and two pills. An intro fills the
 * ring once, then one loop swings the ring while another counts the clock down. Each animation
 * step calls onMotion, which stores the new ring end and text and queues small repaints; on_draw
 * paints those stored values, not the live ones.
 */
#include "app/features/onboarding/presentation/app_purpose_timer_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "app/l10n/app_localizations.h"
#include "app/features/onboarding/presentation/app_purpose_paint.h"

namespace sorvani::app {

using namespace app_purpose_paint;

// The end of the intro calls syncActiveMotion, which starts the two loops, but only if the slide
// is still active. The height adds up as on_draw lays it out: ring 165, gap 16, bars 3, gap 16,
// pills 40, so 240.
AppPurposeTimerVisual::AppPurposeTimerVisual(const AppLocalizations& t, bool active)
    : AppPurposeVisual(active),
      part_(t.text("appIntroTimerPart")),
      listen_(t.text("appIntroListenCounter")),
      noBack_(t.text("appIntroNoGoingBack")),
      intro_(
          *this, 1200, FrameAnim::Mode::once, [this] { onMotion(); },
          [this] {
            if (this->active()) syncActiveMotion();
          }),
      loop_(*this, 3200, FrameAnim::Mode::pingPong, [this] { onMotion(); }),
      clock_(*this, 6000, FrameAnim::Mode::repeat, [this] { onMotion(); }) {
  set_name("app-purpose-timer");
  loop_.setPace(kMotionFps);
  clock_.setPace(kSlowFps);
  set_size_request(300, 165 + 16 + 3 + 16 + 40);
  drawnLabel_ = clockLabel();
}

// The intro runs from 0 to 0.72 of the circle; after it the loop swings between 0.62 and 0.82.
double AppPurposeTimerVisual::ringFraction() const {
  if (!intro_.completed()) return 0.72 * onbEaseOutCubic(intro_.value());
  return 0.62 + 0.2 * onbEaseInOut(loop_.value());
}

// Counts from 161 seconds to 155 over one run: value 0 gives 02:41, 0.5 gives 161 - 3 = 158 or
// 02:38, and 1 gives 02:35. Rounding leaves the first and last text half a step each.
std::string AppPurposeTimerVisual::clockLabel() const {
  int s = 161 - std::clamp(static_cast<int>(std::lround(6 * clock_.value())), 0, 6);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

namespace {
constexpr double kRing = 165, kRingStroke = 8;

// The box of the ring's arc between two fractions, with room for the stroke and its caps.
Gdk::Rectangle arcBox(double cx, double cy, double radius, double f0, double f1) {
  double a0 = -M_PI / 2 + std::min(f0, f1) * 2 * M_PI, a1 = -M_PI / 2 + std::max(f0, f1) * 2 * M_PI;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  // Points are sampled at most 0.05 radians apart, because an arc can reach further than its two
  // ends, for example across the top. At least one step avoids dividing by zero when both
  // fractions are equal.
  int steps = std::max(1, static_cast<int>(std::ceil((a1 - a0) / 0.05)));
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + (a1 - a0) * i / steps;
    double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  double pad = kRingStroke / 2 + 2;
  return Gdk::Rectangle(static_cast<int>(std::floor(x0 - pad)), static_cast<int>(std::floor(y0 - pad)),
                        static_cast<int>(std::ceil(x1 - x0 + 2 * pad)) + 1,
                        static_cast<int>(std::ceil(y1 - y0 + 2 * pad)) + 1);
}
}  // namespace

// Must place the label as on_draw does. The part's height counts only towards the vertical
// position, since the two lines are centred together; the box itself covers just the label.
Gdk::Rectangle AppPurposeTimerVisual::clockBox(const std::string& label) const {
  const double cx = get_allocated_width() / 2.0, cy = kRing / 2;
  int lw, lh, pw, ph;
  layout(label, 32, 700)->get_pixel_size(lw, lh);
  layout(part_, 14, 500)->get_pixel_size(pw, ph);
  return Gdk::Rectangle(static_cast<int>(std::floor(cx - lw / 2.0)) - 2,
                        static_cast<int>(std::floor(cy - (lh + ph) / 2.0)) - 2, lw + 5, lh + 4);
}

void AppPurposeTimerVisual::onMotion() {
  // Only what moved is repainted: the stretch of arc between the painted and the new end,
  // and the clock when its text changes (once a second).
  if (!get_realized()) {
    drawnFraction_ = ringFraction();
    drawnLabel_ = clockLabel();
    return;
  }
  const double cx = get_allocated_width() / 2.0, cy = kRing / 2, radius = kRing / 2 - 8;
  double f = ringFraction();
  // The radius is 74.5, so the circle is about 468 pixels long and half a pixel is a fraction of
  // about 0.001. Smaller moves add up, because drawnFraction_ changes only when a repaint is
  // queued.
  if (std::fabs(f - drawnFraction_) * 2 * M_PI * radius >= 0.5) {
    auto box = arcBox(cx, cy, radius, drawnFraction_, f);
    queue_draw_area(box.get_x(), box.get_y(), box.get_width(), box.get_height());
    drawnFraction_ = f;
  }
  auto label = clockLabel();
  if (label != drawnLabel_) {
    // Old and new text can differ in width, so both boxes are repainted.
    for (const auto& l : {drawnLabel_, label}) {
      if (l.empty()) continue;
      auto box = clockBox(l);
      queue_draw_area(box.get_x(), box.get_y(), box.get_width(), box.get_height());
    }
    drawnLabel_ = label;
  }
}

void AppPurposeTimerVisual::onFirstFrame() {
  if (reducedMotion()) {
    intro_.complete();
    onMotion();
    return;
  }
  syncActiveMotion();
}

// Leaving the slide stops the loops but not the intro, whose end callback checks active() itself.
// On an active slide the loops wait until the intro has completed.
void AppPurposeTimerVisual::syncActiveMotion() {
  if (reducedMotion()) return;
  if (!active()) {
    loop_.stop();
    clock_.stop();
    return;
  }
  if (!intro_.completed()) {
    intro_.start();
    return;
  }
  loop_.start();
  clock_.start();
}

bool AppPurposeTimerVisual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double ring = kRing, stroke = kRingStroke;
  const double cx = w / 2, cy = ring / 2;
  const double radius = ring / 2 - 8;
  cr->set_line_width(stroke);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  setColor(cr, kOnSurface, 0.12);
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->stroke();
  // What the last queued repaint committed to (see onMotion), so that a repaint of one box
  // never changes what another box shows.
  double f = drawnFraction_;
  // Round caps could leave a dot even for an arc of no length.
  if (f > 0) {
    setColor(cr, kSecondary);
    cr->arc(cx, cy, radius, -M_PI / 2, -M_PI / 2 + f * 2 * M_PI);
    cr->stroke();
  }
  auto clock = layout(drawnLabel_, 32, 700);
  int lw, lh;
  clock->get_pixel_size(lw, lh);
  auto part = layout(part_, 14, 500);
  int pw, ph;
  part->get_pixel_size(pw, ph);
  setColor(cr, kOnSurface);
  cr->move_to(cx - lw / 2.0, cy - (lh + ph) / 2.0);
  clock->show_in_cairo_context(cr);
  setColor(cr, kOnSurface, 0.72);
  cr->move_to(cx - pw / 2.0, cy - (lh + ph) / 2.0 + lh);
  part->show_in_cairo_context(cr);

  // Eight bars: half of the exam done.
  double barsY = ring + 16;
  // The 176 counts eight gaps where only seven are seen; the 4 added below takes back half of the
  // extra one, so the bars run from cx - 84 to cx + 84.
  double barsW = 8 * 14 + 8 * 8;
  double bx = cx - barsW / 2 + 4;
  for (int i = 0; i < 8; ++i) {
    roundedRect(cr, bx + i * 22, barsY, 14, 3, 2);
    setColor(cr, kOnSurface, i < 4 ? 1 : 0.25);
    cr->fill();
  }
  // Two pills.
  auto a = layout(listen_, 14, 700);
  auto b = layout(noBack_, 14, 700);
  int aw, ah, bw, bh;
  a->get_pixel_size(aw, ah);
  b->get_pixel_size(bw, bh);
  double pillsY = barsY + 3 + 16;
  double total = aw + 32 + 8 + bw + 32;
  double px = cx - total / 2;
  roundedRect(cr, px, pillsY, aw + 32, ah + 16, (ah + 16) / 2.0);
  setColor(cr, kSecondary);
  cr->fill();
  setColor(cr, kOnSecondary);
  cr->move_to(px + 16, pillsY + 8);
  a->show_in_cairo_context(cr);
  px += aw + 32 + 8;
  // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the pill's
  // size.
  roundedRect(cr, px + 0.5, pillsY + 0.5, bw + 31, ah + 15, (ah + 16) / 2.0);
  setColor(cr, kOnSurface, 0.45);
  cr->set_line_width(1);
  cr->stroke();
  setColor(cr, kOnSurface);
  cr->move_to(px + 16, pillsY + 8);
  b->show_in_cairo_context(cr);
  return true;
}

}  // namespace sorvani::app
