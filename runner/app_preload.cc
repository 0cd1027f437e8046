#include "app_preload.h"

#include <dlfcn.h>
#include <gtkmm/main.h>

#include <string>
#include <thread>

#include "sorvani/engine/bundle.h"

namespace sorvani::runner {

namespace {
// Joined at the latest as the process ends: a thread left running would end it with terminate().
struct Loader {
  std::thread thread;
  ~Loader() {
    if (thread.joinable()) thread.join();
  }
} loader;
}  // namespace

void startAppLibraryLoad() {
  if (loader.thread.joinable()) return;
  loader.thread = std::thread([path = engine::defaultAppLibraryPath()] {
    // The flags the engine loads it with; the handle is never closed, as the engine never
    // closes its own. A library that fails to load fails again in the engine, which tells why.
    if (!dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) return;
    // GType registration is thread-safe, and nothing calls gtkmm before the join.
    Gtk::Main::init_gtkmm_internals();
  });
}

void finishAppLibraryLoad() {
  if (loader.thread.joinable()) loader.thread.join();
}

}  // namespace sorvani::runner
