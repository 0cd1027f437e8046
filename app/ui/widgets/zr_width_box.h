#pragma once

#include <functional>
#include <utility>

#include <gtkmm.h>

namespace sorvani::app {

// A box with one child whose size is decided by a function of the space given (the
// "width box" of the buttons): natural width `width()`, minimum as small as the child allows.
class ZrWidthBox : public Gtk::Bin {
 public:
  explicit ZrWidthBox(std::function<double()> width) : width_(std::move(width)) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  std::function<double()> width_;
};

}  // namespace sorvani::app
