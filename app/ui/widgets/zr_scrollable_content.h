#pragma once

#include <gtkmm.h>

namespace sorvani::app {

// A vertical scroll area whose scroll bar is always shown.
class ZrScrollableContent : public Gtk::ScrolledWindow {
 public:
  ZrScrollableContent(Gtk::Widget& child, int padding);
};

}  // namespace sorvani::app
