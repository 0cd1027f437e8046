#pragma once
// The remaining time of a block as a thin line under the top bar.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class ExamTimeLine : public Gtk::DrawingArea {
 public:
  ExamTimeLine();
  void set(double fraction, bool low);
  double fraction() const { return fraction_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double fraction_ = 1;
  bool low_ = false;
};

}  // namespace sorvani::app
