#pragma once

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

// The frame the root puts around the router view: the connectivity scope around the page
// and, at the bottom centre above it, the consent banner.
Gtk::Widget* buildAppPageFrame(Gtk::Widget& page, container::Container* container);

}  // namespace sorvani::app
