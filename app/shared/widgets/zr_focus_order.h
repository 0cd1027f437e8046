#pragma once
// Tab order of a page that floats its main action over its content.

#include <gtkmm.h>

namespace sorvani::app {

// Tab walks `overlay`'s content first and then its floating children in the order they were
// added (a check button over the answers), before the focus leaves the page. Without it,
// GTK sorts the floating button by its place among the window's other controls, after the
// whole navigation.
void zrTabThroughOverlayInOrder(Gtk::Overlay& overlay);

}  // namespace sorvani::app
