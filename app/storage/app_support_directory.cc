#include "app/storage/app_support_directory.h"

#include <glib.h>

#include <cstdlib>

namespace sorvani::app {

std::filesystem::path applicationSupportDirectory() {
  // GLib keeps the first value it read; the environment is asked again so that tests can
  // move the directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "sorvani";
  return std::filesystem::path(g_get_user_data_dir()) / "sorvani";
}

}  // namespace sorvani::app
