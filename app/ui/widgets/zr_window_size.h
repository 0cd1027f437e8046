#pragma once
// The size of the window a control lays out by, and a watch on its width.

#include <functional>

#include <gtkmm.h>

namespace sorvani::app {

// The width of the app window that `w` is in (its toplevel), or the screen width when it is
// not in a window yet.
double zrWindowWidth(Gtk::Widget& w);
double zrWindowHeight(Gtk::Widget& w);
// Calls `fn(width)` whenever the window width of `w` changes (after the allocation, on idle).
// The connection ends with the widget.
void zrOnWindowWidthChanged(Gtk::Widget& w, std::function<void(double)> fn);

}  // namespace sorvani::app
