/*
 * Turns frame-clock time into progress values, once or in a loop, and supplies easing curves that
 * callers can apply to them. ZrTween maps elapsed time to 0..1, hands it to the step callback and
 * ends with done. ZrRepeatingAnimation wraps time by its period, and map, unmap and window-shown
 * changes switch its ticking. Both give GTK a raw this, so the tick callback must be gone before
 * the object is.
 */
#include "app/ui/widgets/zr_tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvani::app {

double easeOutCubic(double t) {
  double u = 1 - t;
  return 1 - u * u * u;
}
double easeInCubic(double t) { return t * t * t; }

double easeOut(double t) {
  // cubic-bezier(0, 0, 0.58, 1): solve x(s) = t by bisection, return y(s).
  auto bez = [](double s, double p1, double p2) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  // x(s) rises with s, so halving works; 30 rounds narrow s to about a billionth.
  for (int i = 0; i < 30; ++i) {
    s = (lo + hi) / 2;
    if (bez(s, 0, 0.58) < t) lo = s;
    else hi = s;
  }
  return bez(s, 0, 1);
}

void ZrTween::start(Gtk::Widget& widget, int durationMs, std::function<void(double)> step, std::function<void()> done,
                    bool reverse) {
  // Cancels a run in progress without calling its done.
  stop();
  widget_ = &widget;
  // At least 1 ms, because tick() divides by it.
  duration_ = std::max(durationMs, 1);
  step_ = std::move(step);
  done_ = std::move(done);
  reverse_ = reverse;
  // Zero means no frame yet: the first tick sets it, so time spent before that frame does not
  // count.
  start_ = 0;
  value_ = reverse ? 1 : 0;
  if (step_) step_(value_);
  id_ = gtk_widget_add_tick_callback(widget.gobj(), &ZrTween::tick, this, nullptr);
  destroyed_ = widget.signal_unrealize().connect([this] {
    // Without a frame clock no frame arrives: finish at once.
    if (!id_) return;
    gtk_widget_remove_tick_callback(widget_->gobj(), id_);
    id_ = 0;
    value_ = reverse_ ? 0 : 1;
    auto step = step_;
    // Moved to a local because done may destroy this tween.
    auto done = std::move(done_);
    if (step) step(value_);
    if (done) done();
  });
}

void ZrTween::stop() {
  if (id_ && widget_) gtk_widget_remove_tick_callback(widget_->gobj(), id_);
  id_ = 0;
  destroyed_.disconnect();
}

gboolean ZrTween::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<ZrTween*>(data);
  gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->start_ == 0) self->start_ = now;
  // Frame time is in microseconds: 50000 after the start with a duration of 200 gives t = 0.25, or
  // a value of 0.75 in reverse.
  double t = std::clamp((now - self->start_) / 1000.0 / self->duration_, 0.0, 1.0);
  self->value_ = self->reverse_ ? 1 - t : t;
  if (self->step_) self->step_(self->value_);
  if (t >= 1) {
    // Cleared before done runs, so that done can call start() again without removing this callback
    // twice.
    self->id_ = 0;
    self->destroyed_.disconnect();
    auto done = std::move(self->done_);
    if (done) done();  // may destroy the owner: touch nothing afterwards
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

ZrRepeatingAnimation::ZrRepeatingAnimation(Gtk::Widget& widget, double periodMs, std::function<void(double)> onFrame)
    : widget_(widget), period_(periodMs), onFrame_(std::move(onFrame)), guard_(widget, [this] {
        map_.disconnect();
        unmap_.disconnect();
        shown_.reset();
        stopTicking();
      }) {
  shown_ = std::make_unique<ZrWindowShownWatch>(
      widget_, [this] { stopTicking(); }, [this] { startTicking(); });
  // The watch's own map handler runs ahead of this one, so shown() is up to date when
  // startTicking() asks.
  map_ = widget_.signal_map().connect([this] { startTicking(); });
  unmap_ = widget_.signal_unmap().connect([this] { stopTicking(); });
  if (widget_.get_mapped()) startTicking();
}

ZrRepeatingAnimation::~ZrRepeatingAnimation() = default;

void ZrRepeatingAnimation::setPeriod(double periodMs) {
  if (periodMs == period_) return;
  period_ = periodMs;
  // Makes the next tick rebuild the origin from value_, so the phase is kept at the new speed.
  origin_ = -1;
}

void ZrRepeatingAnimation::startTicking() {
  if (id_ || !guard_.widgetAlive() || !shown_ || !shown_->shown()) return;
  id_ = gtk_widget_add_tick_callback(widget_.gobj(), &ZrRepeatingAnimation::tick, this, nullptr);
}

void ZrRepeatingAnimation::stopTicking() {
  if (id_ && guard_.widgetAlive()) gtk_widget_remove_tick_callback(widget_.gobj(), id_);
  // origin_ stays, so after a pause the value is where it would have been without one.
  id_ = 0;
}

gboolean ZrRepeatingAnimation::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<ZrRepeatingAnimation*>(data);
  gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->origin_ < 0) self->origin_ = now - static_cast<gint64>(self->value_ * self->period_ * 1000);
  double elapsed = (now - self->origin_) / 1000.0;
  self->value_ = std::fmod(elapsed, self->period_) / self->period_;
  if (self->onFrame_) self->onFrame_(self->value_);
  return G_SOURCE_CONTINUE;
}

}  // namespace sorvani::app
