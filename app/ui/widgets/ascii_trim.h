#pragma once
// Trimming of ASCII white space, for paths and texts the widgets are given.

#include <string>

namespace sorvani::app {

inline std::string asciiTrimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(b, e - b + 1);
}

}  // namespace sorvani::app
