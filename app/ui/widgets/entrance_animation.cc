/*
 * Drives a value from 0 to 1 on a widget's frame clock and provides the easing curve. A run waits
 * for the widget to be mapped, then begin adds a tick callback that feeds linear progress to
 * apply_; callers shape it with entranceInterval.
 */
#include "app/ui/widgets/entrance_animation.h"

#include <algorithm>
#include <utility>

namespace sorvani::app {

bool animationsEnabled() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  return settings->property_gtk_enable_animations().get_value();
}

double entranceEaseOutCubic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  double u = 1 - t;
  return 1 - u * u * u;
}

double entranceInterval(double t, double begin, double end) {
  if (t <= begin) return 0;
  if (t >= end) return 1;
  // For an interval of 0.2 to 0.6, t = 0.4 is halfway, which eases to 1 - 0.5^3 = 0.875. Equal
  // bounds never reach this division, as the checks above have returned.
  return entranceEaseOutCubic((t - begin) / (end - begin));
}

EntranceAnimation::EntranceAnimation(Gtk::Widget& widget, int durationMs, std::function<void(double)> apply)
    : widget_(widget), durationMs_(durationMs), apply_(std::move(apply)), guard_(widget, [this] {
        map_.disconnect();
        if (tick_) widget_.remove_tick_callback(tick_);
        tick_ = 0;
      }) {
  apply_(0);
  if (widget_.get_mapped()) {
    begin();
  } else {
    map_ = widget_.signal_map().connect([this] {
      // Only the first mapping starts the run; hiding and showing the widget again does not replay
      // it.
      map_.disconnect();
      begin();
    });
  }
}

EntranceAnimation::~EntranceAnimation() = default;

void EntranceAnimation::finish() {
  if (tick_ && guard_.widgetAlive()) widget_.remove_tick_callback(tick_);
  tick_ = 0;
  finished_ = true;
  apply_(1);
}

void EntranceAnimation::restart() {
  finished_ = false;
  start_ = -1;
  apply_(0);
  begin();
}

void EntranceAnimation::begin() {
  if (finished_) return;
  if (!animationsEnabled()) {
    finish();
    return;
  }
  // A restart in mid-run keeps the existing callback, which takes a new start time because start_
  // is -1 again.
  if (tick_ || !guard_.widgetAlive()) return;
  tick_ = widget_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    auto now = clock->get_frame_time();
    if (start_ < 0) start_ = now;
    // Frame time is in microseconds: with a duration of 400 ms, 100000 elapsed gives 0.25.
    double t = static_cast<double>(now - start_) / (durationMs_ * 1000.0);
    if (t >= 1) {
      // Returning false removes the callback, so the id is cleared first to keep finish and the
      // guard from removing it again.
      tick_ = 0;
      finished_ = true;
      apply_(1);
      return false;
    }
    apply_(t);
    return true;
  });
}

}  // namespace sorvani::app
