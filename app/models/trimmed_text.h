#pragma once

#include <string>
#include <string_view>

namespace sorvani::app {

// The text without the white space (space, tab, line breaks, form feed, vertical tab) at its ends.
inline std::string_view trimmedView(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

inline std::string trimmed(std::string_view s) { return std::string(trimmedView(s)); }

}  // namespace sorvani::app
