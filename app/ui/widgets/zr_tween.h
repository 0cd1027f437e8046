#pragma once
// Easing curves and animations on a widget's frame clock: a one-shot tween and a repeating
// value that ticks only while its control can be seen.

#include <functional>
#include <memory>

#include <gtkmm.h>

#include "app/ui/widgets/gtk_resource_guard.h"
#include "app/ui/widgets/zr_window_shown.h"

namespace sorvani::app {

// Easing curves, t in 0..1.
double easeOutCubic(double t);
double easeInCubic(double t);
double easeOut(double t);  // the standard "ease-out" cubic-bezier(0, 0, 0.58, 1)

// A tween on the widget's frame clock: calls `step(progress)` with 0..1 (eased by the
// caller) every frame for `durationMs`, then `done`. Stopping or destroying it cancels.
class ZrTween {
 public:
  ZrTween() = default;
  ~ZrTween() { stop(); }
  ZrTween(const ZrTween&) = delete;
  ZrTween& operator=(const ZrTween&) = delete;
  void start(Gtk::Widget& widget, int durationMs, std::function<void(double)> step, std::function<void()> done = {},
             bool reverse = false);
  void stop();
  bool running() const { return id_ != 0; }
  double value() const { return value_; }

 private:
  Gtk::Widget* widget_ = nullptr;
  guint id_ = 0;
  gint64 start_ = 0;
  int duration_ = 0;
  bool reverse_ = false;
  double value_ = 0;
  std::function<void(double)> step_;
  std::function<void()> done_;
  sigc::connection destroyed_;
  static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer self);
};

// A repeating animation value 0..1 with a period, driven by the frame clock only while the
// widget is mapped and its window can be seen (an unmapped control, or one in a minimised or
// covered window, costs nothing).
class ZrRepeatingAnimation {
 public:
  explicit ZrRepeatingAnimation(Gtk::Widget& widget, double periodMs, std::function<void(double)> onFrame);
  ~ZrRepeatingAnimation();
  void setPeriod(double periodMs);
  double value() const { return value_; }
  double periodMs() const { return period_; }
  bool ticking() const { return id_ != 0; }

 private:
  void startTicking();
  void stopTicking();
  static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer self);
  Gtk::Widget& widget_;
  double period_;
  std::function<void(double)> onFrame_;
  guint id_ = 0;
  gint64 origin_ = -1;
  double value_ = 0;
  sigc::connection map_, unmap_;
  std::unique_ptr<ZrWindowShownWatch> shown_;
  GtkResourceGuard guard_;  // last: released first
};

}  // namespace sorvani::app
