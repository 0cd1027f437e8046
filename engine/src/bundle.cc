/*
 * Derives the library and data paths from the running executable's location, so the bundle can be
 * moved as a whole.
 */
#include "sorvani/engine/bundle.h"

#include <glib.h>

namespace sorvani::engine {

std::string bundleDirectory() {
  g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  // If the link can't be read, the paths become relative to the working directory.
  if (!exe) return ".";
  g_autofree gchar* dir = g_path_get_dirname(exe);
  return dir;
}

std::string defaultAppLibraryPath() {
  g_autofree gchar* path = g_build_filename(bundleDirectory().c_str(), "lib", "libapp.so", nullptr);
  return path;
}

std::string dataDirectory() {
  // An empty variable counts as unset.
  if (const char* env = g_getenv("SORVANI_DATA_DIR"); env && *env) return env;
  g_autofree gchar* path = g_build_filename(bundleDirectory().c_str(), "data", nullptr);
  return path;
}

}  // namespace sorvani::engine
