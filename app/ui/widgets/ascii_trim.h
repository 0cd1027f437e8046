#pragma once
// Trimming of ASCII white space, for paths and texts the widgets are given.

#include <string>

#include "app/models/trimmed_text.h"

namespace sorvani::app {

inline std::string asciiTrimmed(const std::string& s) { return trimmed(s); }

}  // namespace sorvani::app
