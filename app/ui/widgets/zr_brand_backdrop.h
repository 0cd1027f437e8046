#pragma once
// The backdrop under the sign-in brand: a gradient with the faint grid over it.

#include <gtkmm.h>

namespace sorvani::app {

// A new managed overlay holding the gradient and the grid; callers add their own overlays.
Gtk::Overlay* brandBackdrop();

}  // namespace sorvani::app
