#pragma once
// Which part picture the hub may show.

#include <string>

namespace sorvani::app {

// A part picture the server named: a web picture over https, or http on the API's own
// origin; anything else (a local path included) gives the module's own picture.
std::string sprachbausteineSafeImagePath(const std::string& path, const std::string& apiBaseUrl);

}  // namespace sorvani::app
