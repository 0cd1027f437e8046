/*
 * Shortens a text to a number of characters without splitting a UTF-8 sequence.
 */
#include "app/foundation/utils/shown_text.h"

#include <glib.h>

#include <algorithm>

namespace sorvani::app {

std::string shownText(const std::string& text, std::size_t maxChars) {
  if (text.size() <= maxChars) return text;  // bytes bound characters
  const gchar* end = nullptr;
  // Sets end to the first invalid byte, so the counting and stepping below stay within valid text.
  g_utf8_validate_len(text.data(), text.size(), &end);
  const std::size_t valid = static_cast<std::size_t>(end - text.data());
  const glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(valid));
  if (valid == text.size() && chars >= 0 && static_cast<std::size_t>(chars) <= maxChars) return text;
  if (maxChars == 0) return {};
  // One place is left for the ellipsis: "abcdefg" with a limit of 5 becomes "abcd…".
  const std::size_t keep = std::min<std::size_t>(maxChars - 1, static_cast<std::size_t>(chars));
  const gchar* cut = g_utf8_offset_to_pointer(text.data(), static_cast<glong>(keep));
  return text.substr(0, static_cast<std::size_t>(cut - text.data())) + "\u2026";
}

}  // namespace sorvani::app
