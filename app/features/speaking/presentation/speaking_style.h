#pragma once
// The speaking screens' own stylesheet (theme colours only).

#include <string>
#include <string_view>

namespace sorvani::app {

void ensureSpeakingStyles();
std::string_view speakingTrimView(std::string_view s);

}  // namespace sorvani::app
