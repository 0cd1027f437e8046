#pragma once
// The entrance run of the account screens: a value from 0 to 1 on the frame clock, and its curve.

#include <functional>

#include <gtkmm.h>

#include "app/ui/widgets/gtk_resource_guard.h"

namespace sorvani::app {

// Whether the platform wants animations (GTK's gtk-enable-animations setting).
bool animationsEnabled();

// Runs `apply` with the run's value from 0 to 1 over `durationMs` on `widget`'s frame clock,
// once the widget is shown; at once at 1 when animations are off.
class EntranceAnimation {
 public:
  EntranceAnimation(Gtk::Widget& widget, int durationMs, std::function<void(double)> apply);
  ~EntranceAnimation();
  void restart();
  void finish();
  bool finished() const { return finished_; }

 private:
  void begin();
  Gtk::Widget& widget_;
  int durationMs_;
  std::function<void(double)> apply_;
  guint tick_ = 0;
  gint64 start_ = -1;
  bool finished_ = false;
  sigc::connection map_;
  GtkResourceGuard guard_;  // last: released first
};

double entranceEaseOutCubic(double t);
// The curved value of `t` within [begin, end] of a run.
double entranceInterval(double t, double begin, double end);

}  // namespace sorvani::app
