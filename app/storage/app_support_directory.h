#pragma once
// The application's own data directory ($XDG_DATA_HOME/sorvani), where file caches live
// beside the preference file. Read from the environment on every call.

#include <filesystem>

namespace sorvani::app {

std::filesystem::path applicationSupportDirectory();

}  // namespace sorvani::app
