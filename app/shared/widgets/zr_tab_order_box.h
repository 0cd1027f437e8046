#pragma once
// A box whose Tab order is the order its children were packed in. GTK sorts a container's
// children for Tab by the centre of their allocations, so two fields side by side swap
// places in the order as soon as one grows by a pixel or two (an error line, a wider glyph).

#include <algorithm>

#include <gtkmm/box.h>

namespace sorvani::app {

class ZrTabOrderBox : public Gtk::Box {
 public:
  using Gtk::Box::Box;

 protected:
  bool on_focus(Gtk::DirectionType direction) override {
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return Gtk::Box::on_focus(direction);
    auto order = get_children();
    if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(order.begin(), order.end());
    Gtk::Widget* current = get_focus_child();
    bool passed = current == nullptr;
    for (auto* w : order) {
      if (!passed) {
        if (w != current) continue;
        passed = true;
      }
      if (w->get_visible() && w->is_sensitive() && w->child_focus(direction)) return true;
    }
    return false;
  }
};

}  // namespace sorvani::app
