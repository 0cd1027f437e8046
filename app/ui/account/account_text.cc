/*
 * Walks UTF-8 text one code point at a time so that the helpers work on characters, not bytes.
 * decode() is the shared step: it reports a code point and how many bytes to advance, and
 * trimming, counting and first-character lookup all rest on it. wipeString() stands apart and
 * works on raw bytes.
 */
#include "app/ui/account/account_text.h"

#include "app/l10n/icu_text.h"

namespace sorvani::app {

namespace {

// Decodes one code point at `i`; returns its byte length (1 for a malformed byte).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so three bytes. A
  // continuation byte matches no pattern and yields 0.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // Checked before the loop, so s[i + k] stays inside the text when a sequence is cut short at its
  // end.
  if (len == 0 || i + len > s.size()) {
    cp = 0xFFFD;
    return 1;
  }
  if (len == 1) {
    cp = b;
    return 1;
  }
  // Keeps the payload bits of the lead byte. For E2 80 AF the mask is 0xFF >> 4 = 0x0F, leaving 2;
  // the loop then makes 0x80 and 0x202F, which isBlank() accepts.
  cp = b & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

bool isBlank(char32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return cp >= 0x2000 && cp <= 0x200A;
  }
}

}  // namespace

std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp;
    auto n = decode(text, begin, cp);
    if (!isBlank(cp)) break;
    begin += n;
  }
  std::size_t end = begin;
  // `end` moves only past non-blank characters, so inner blanks survive: for "a b " it stops at 3
  // and gives "a b". An all-blank text leaves end == begin and gives "".
  for (std::size_t i = begin; i < text.size();) {
    char32_t cp;
    auto n = decode(text, i, cp);
    i += n;
    if (!isBlank(cp)) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++count) {
    char32_t cp;
    i += decode(utf8, i, cp);
  }
  return count;
}

std::string firstCharacter(std::string_view utf8) {
  if (utf8.empty()) return {};
  char32_t cp;
  return std::string(utf8.substr(0, decode(utf8, 0, cp)));
}

std::string toUpperText(std::string_view utf8) { return icu_text::upper(utf8); }

void wipeString(std::string& secret) noexcept {
  secret.resize(secret.capacity());  // no reallocation: covers bytes of earlier, longer values
  // Writing through a volatile pointer keeps the compiler from dropping stores to a buffer that is
  // cleared right after.
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

}  // namespace sorvani::app
