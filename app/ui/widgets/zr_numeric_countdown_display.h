#pragma once
// The large count-down ring before an exercise.

#include <gtkmm.h>

namespace sorvani::app {

// Fraction of the ring: seconds / total, clamped to 0..1.
double countdownFraction(int seconds, int totalSeconds);

class ZrNumericCountdownDisplay : public Gtk::DrawingArea {
 public:
  explicit ZrNumericCountdownDisplay(int seconds, int totalSeconds = 3, double diameter = 160, double strokeWidth = 6);
  void setSeconds(int seconds);
  int seconds() const { return seconds_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int seconds_, total_;
  double diameter_, stroke_;
};

}  // namespace sorvani::app
