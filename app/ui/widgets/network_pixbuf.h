#pragma once
// Web pictures for the widgets that show them.

#include <string>

#include <gtkmm.h>

#include "sorvani/async/task.h"

namespace sorvani::app {

// Loads a web picture through the HTTP layer (a plain client: no app credentials go to
// picture hosts). Cached per address for the process.
async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadNetworkPixbuf(std::string url);

}  // namespace sorvani::app
