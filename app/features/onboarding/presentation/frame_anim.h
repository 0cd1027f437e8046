#pragma once
// A value driven by a widget's frame clock: once forward, repeating, or back and forth.
// Stopping keeps the value; starting again continues from it. While the widget's window is
// minimised or covered a running animation pauses, and goes on when it is seen again.

#include <cmath>
#include <cstdint>
#include <functional>

#include <gtkmm.h>

#include "app/ui/widgets/gtk_resource_guard.h"
#include "app/ui/widgets/zr_window_shown.h"

namespace sorvani::app {

class FrameAnim {
 public:
  enum class Mode { once, repeat, pingPong };
  FrameAnim(Gtk::Widget& widget, double durationMs, Mode mode, std::function<void()> onTick = {},
            std::function<void()> onDone = {})
      : widget_(widget),
        duration_(durationMs),
        mode_(mode),
        onTick_(std::move(onTick)),
        onDone_(std::move(onDone)),
        shown_(
            widget, [this] { pause(); },
            [this] {
              if (wanted_) start();
            }),
        guard_(widget, [this] { stop(); }) {}
  FrameAnim(const FrameAnim&) = delete;
  FrameAnim& operator=(const FrameAnim&) = delete;

  // Steps the value on a shared ZrBeat at `framesPerSecond` instead of on every frame: for
  // loops whose picture changes fewer times a second than the screen refreshes.
  void setPace(double framesPerSecond) { fps_ = framesPerSecond; }

  void start() {
    if (id_ || beat_ || (mode_ == Mode::once && progress_ >= 1) || !guard_.widgetAlive()) return;
    wanted_ = true;
    if (!shown_.shown()) return;
    last_ = -1;
    if (fps_ > 0) {
      beat_ = ZrBeat::subscribe(fps_, [this](std::int64_t now) { advance(now); });
      return;
    }
    id_ = widget_.add_tick_callback(
        [this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return advance(clock->get_frame_time()); });
  }
  void stop() {
    wanted_ = false;
    pause();
  }
  // Jumps to the end (once) or keeps the loop where it is; no callback.
  void complete() {
    stop();
    if (mode_ == Mode::once) progress_ = 1;
  }
  void reset() {
    stop();
    progress_ = 0;
  }
  bool running() const { return wanted_; }
  bool completed() const { return mode_ == Mode::once && progress_ >= 1; }
  double value() const {
    switch (mode_) {
      case Mode::once: return std::min(progress_, 1.0);
      case Mode::repeat: return progress_ - std::floor(progress_);
      case Mode::pingPong: {
        double p = std::fmod(progress_, 2.0);
        return p <= 1 ? p : 2 - p;
      }
    }
    return 0;
  }

 private:
  // Moves the value to `now`; false once a single run is done.
  bool advance(std::int64_t now) {
    if (last_ >= 0) progress_ += (now - last_) / (duration_ * 1000.0);
    last_ = now;
    bool done = mode_ == Mode::once && progress_ >= 1;
    if (done) progress_ = 1;
    if (onTick_) onTick_();
    if (done) {
      id_ = 0;  // a tick callback that returns false is dropped by GTK
      if (beat_) ZrBeat::unsubscribe(beat_);
      beat_ = 0;
      wanted_ = false;
      if (onDone_) onDone_();
      return false;
    }
    return true;
  }
  // A widget GTK has destroyed has already dropped its tick callbacks.
  void pause() {
    if (id_ && guard_.widgetAlive()) widget_.remove_tick_callback(id_);
    id_ = 0;
    if (beat_) ZrBeat::unsubscribe(beat_);
    beat_ = 0;
  }
  Gtk::Widget& widget_;
  double duration_;
  Mode mode_;
  std::function<void()> onTick_, onDone_;
  ZrWindowShownWatch shown_;
  bool wanted_ = false;
  guint id_ = 0;
  std::uint64_t beat_ = 0;
  double fps_ = 0;
  gint64 last_ = -1;
  double progress_ = 0;
  GtkResourceGuard guard_;  // last: released first
};

inline double onbEaseOutCubic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - std::pow(1 - t, 3);
}
inline double onbEaseInOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}
inline double onbInterval(double t, double b, double e) {
  if (t <= b) return 0;
  if (t >= e) return 1;
  return onbEaseOutCubic((t - b) / (e - b));
}

}  // namespace sorvani::app
