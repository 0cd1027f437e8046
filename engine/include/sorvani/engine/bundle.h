#pragma once
// Where the running bundle lives: <dir>/sorvani, <dir>/lib, <dir>/data.

#include <string>

namespace sorvani::engine {

// Directory of the running executable (/proc/self/exe).
std::string bundleDirectory();
// <bundle>/lib/libapp.so
std::string defaultAppLibraryPath();
// $SORVANI_DATA_DIR when set (tests), else <bundle>/data.
std::string dataDirectory();

}  // namespace sorvani::engine
