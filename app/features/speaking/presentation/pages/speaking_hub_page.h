#pragma once
// The speaking hub: the parts of the speaking exam as cards, each opening its configuration.

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

Gtk::Widget* buildSpeakingHub(container::Container& c);

}  // namespace sorvani::app
