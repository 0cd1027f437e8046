#pragma once
// The writing hub: the parts of this week's model test, each opening its configuration.

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

// The hub follows the part list (and reloads it when the app is back online).
Gtk::Widget* writingHubPage(container::Container& c);

}  // namespace sorvani::app
