#pragma once
// The one way to read JSON that comes from outside the process: answers, socket events,
// files. nlohmann's copy, dump and compare recurse once per level, so a value nested a few
// hundred thousand levels overflows the stack long after parsing succeeded. Such texts are
// refused before they become values.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sorvani::jsonread {

// Deepest nesting of arrays and objects accepted. Real answers and files stay under 20;
// this leaves room and keeps every recursive walk of a value far from the stack's end,
// sanitizer builds included.
inline constexpr std::size_t kMaxDepth = 256;

// Largest JSON answer body the HTTP client decodes (bytes after content decoding): a guard
// against memory exhaustion far above any real answer (the longest catalogue is a few
// megabytes); downloads to files do not count.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024 * 1024;

// A text nested deeper than the limit.
class TooDeep : public std::runtime_error {
 public:
  TooDeep() : std::runtime_error("JSON nested too deeply") {}
};

// Whether no array or object in `text` is nested deeper than `limit` (a linear scan that
// skips strings; it does not check anything else).
inline bool withinDepth(std::string_view text, std::size_t limit = kMaxDepth) noexcept {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

// The value, or none for a malformed or too deeply nested text.
template <class J = nlohmann::json>
std::optional<J> tryParse(std::string_view text, std::size_t maxDepth = kMaxDepth) {
  if (!withinDepth(text, maxDepth)) return std::nullopt;
  J j = J::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// The value; throws TooDeep, or nlohmann's parse_error for a malformed text.
template <class J = nlohmann::json>
J parse(std::string_view text, std::size_t maxDepth = kMaxDepth) {
  if (!withinDepth(text, maxDepth)) throw TooDeep();
  return J::parse(text);
}

}  // namespace sorvani::jsonread
