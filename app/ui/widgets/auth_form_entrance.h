#pragma once

#include <gtkmm.h>

#include "app/ui/widgets/entrance_animation.h"
#include "app/ui/widgets/entrance_bin.h"
#include "app/ui/widgets/max_width_bin.h"

namespace sorvani::app {

// Header, body and actions in a centred column at most 400 wide, entering once.
class AuthFormEntrance : public MaxWidthBin {
 public:
  AuthFormEntrance(Gtk::Widget& header, Gtk::Widget& body, Gtk::Widget& actions);
  bool entranceFinished() const { return animation_.finished(); }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
  EntranceBin header_{0.05};
  EntranceBin body_{0.04};
  EntranceBin actions_{0.04};
  EntranceAnimation animation_;
};

}  // namespace sorvani::app
