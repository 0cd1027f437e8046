#pragma once
// Tab order of a page that floats its main action over its content.

#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// One Tab or Shift+Tab step of `container` through `order` (its children, in the order a
// learner reads them) instead of GTK's geometric sort: from the child that holds the focus,
// or from the start, to the next one that takes it. False when the focus leaves `container`.
bool zrMoveFocusInOrder(Gtk::Container& container, std::vector<Gtk::Widget*> order, Gtk::DirectionType direction);

// Tab walks `overlay`'s content first and then its floating children in the order they were
// added (a check button over the answers), before the focus leaves the page. Without it,
// GTK sorts the floating button by its place among the window's other controls, after the
// whole navigation.
void zrTabThroughOverlayInOrder(Gtk::Overlay& overlay);

}  // namespace sorvani::app
