#pragma once
// A box whose Tab order is the order its children were packed in. GTK sorts a container's
// children for Tab by the centre of their allocations, so two fields side by side swap
// places in the order as soon as one grows by a pixel or two (an error line, a wider glyph).

#include <gtkmm/box.h>

#include "app/ui/widgets/zr_focus_order.h"

namespace sorvani::app {

class ZrTabOrderBox : public Gtk::Box {
 public:
  using Gtk::Box::Box;

 protected:
  bool on_focus(Gtk::DirectionType direction) override {
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return Gtk::Box::on_focus(direction);
    return zrMoveFocusInOrder(*this, get_children(), direction);
  }
};

}  // namespace sorvani::app
