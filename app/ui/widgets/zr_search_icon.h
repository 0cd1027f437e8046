#pragma once

#include <gtkmm/entry.h>

namespace sorvani::app {

// Puts the magnifier at the start of a search field, named in the app's language for screen
// readers (GTK would name it after its icon file).
void zrSetSearchIcon(Gtk::Entry& entry);

}  // namespace sorvani::app
