#pragma once

#include <gtkmm.h>

namespace sorvani::app {

// A bin whose child slides from an offset (a fraction of its own height) to its place while
// `progress` runs from 0 to 1. Text and buttons stay at full opacity throughout, so that the
// first frame already reads whole; only a decorative child (a picture) may also fade in.
class EntranceBin : public Gtk::Bin {
 public:
  enum class Fade { no, yes };
  explicit EntranceBin(double slideFraction, Fade fade = Fade::no) : slideFraction_(slideFraction), fade_(fade) {}
  void setProgress(double p);
  double progress() const { return progress_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  double slideFraction_;
  Fade fade_;
  double progress_ = 0;
};

}  // namespace sorvani::app
