#pragma once
// Where the app's data files (assets/...) live: $SORVANI_DATA_DIR when set (tests, tools),
// otherwise the bundle's data/ folder beside lib/ or beside the executable.

#include <filesystem>
#include <string_view>

namespace sorvani::app {

std::filesystem::path bundleDataDir();

// "assets/sounds/success.wav" -> <data dir>/assets/sounds/success.wav
std::filesystem::path assetFilePath(std::string_view assetPath);

}  // namespace sorvani::app
