/*
 * Builds the checks that form fields run on their text, each returning the message of the first
 * rule that fails. Email and phone are trimmed before they are judged; the other checks take the
 * text as typed. The returned functions hold a pointer to the localisations, which must outlive
 * them, and look up their message at each call.
 */
#include "app/foundation/validation/form_validators.h"

#include <regex>

namespace sorvani::app {

namespace {

// Strips ASCII whitespace only. A text of nothing but blanks becomes empty, which the email and
// phone checks report as a missing value.
std::string trim(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Decodes UTF-8 into code points; a malformed byte counts as one character of its own.
std::u32string codePoints(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start
    // one, such as a stray continuation byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence that would run past the end is also taken byte by byte, which keeps the read of
    // s[i + k] in bounds.
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The shift leaves the payload bits of the lead byte. For C3 A9 the mask is 0x1F, giving 3,
    // and the next byte adds 0x29, which makes 0xE9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}
bool isAsciiUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char32_t c) { return isAsciiUpper(c) || isAsciiDigit(c) || (c >= 'a' && c <= 'z'); }

bool isEmpty(const std::optional<std::string>& v) { return !v || v->empty(); }

}  // namespace

bool FormValidators::isValidEmail(const std::string& text) {
  // ASCII word characters, "-" and "." before the "@"; a top-level label of 2 to 4 characters.
  static const std::regex pattern(R"(^[A-Za-z0-9_\-\.]+@([A-Za-z0-9_\-]+\.)+[A-Za-z0-9_\-]{2,4}$)");
  return std::regex_match(text, pattern);
}

bool FormValidators::isValidPhone(const std::string& text) {
  // The 5 to 30 characters are counted without the optional leading plus.
  static const std::regex pattern(R"(^\+?[0-9 ()\-]{5,30}$)");
  return std::regex_match(text, pattern);
}

FieldValidator FormValidators::required(const AppLocalizations& l10n) {
  const AppLocalizations* l = &l10n;
  return [l](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (isEmpty(v)) return l->text("validationRequired");
    return std::nullopt;
  };
}

FieldValidator FormValidators::email(const AppLocalizations& l10n) {
  const AppLocalizations* l = &l10n;
  return [l](const std::optional<std::string>& v) -> std::optional<std::string> {
    std::string t = v ? trim(*v) : std::string();
    if (t.empty()) return l->text("validationRequired");
    if (!isValidEmail(t)) return l->text("validationInvalidEmail");
    return std::nullopt;
  };
}

FieldValidator FormValidators::phone(const AppLocalizations& l10n) {
  const AppLocalizations* l = &l10n;
  return [l](const std::optional<std::string>& v) -> std::optional<std::string> {
    std::string t = v ? trim(*v) : std::string();
    if (t.empty()) return l->text("validationRequired");
    if (!isValidPhone(t)) return l->text("validationInvalidPhone");
    return std::nullopt;
  };
}

FieldValidator FormValidators::strongPassword(const AppLocalizations& l10n) {
  const AppLocalizations* l = &l10n;
  return [l](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (isEmpty(v)) return l->text("validationPasswordRequired");
    auto cps = codePoints(*v);
    // The minimum counts characters but the maximum below counts bytes: an "é" is one towards the
    // 8 and two towards the 72.
    if (cps.size() < 8) return l->text("validationPasswordMinEight");
    if (v->size() > 72) return l->text("validationPasswordTooLong");
    bool upper = false, digit = false, special = false;
    for (char32_t c : cps) {
      upper = upper || isAsciiUpper(c);
      digit = digit || isAsciiDigit(c);
      // Special means neither an ASCII letter or digit nor a space, so an accented letter
      // qualifies.
      special = special || (!isAsciiAlnum(c) && !isUnicodeSpace(c));
    }
    // The order decides which message appears: "password" breaks all three rules but is told only
    // about the uppercase letter.
    if (!upper) return l->text("validationPasswordNeedsUppercase");
    if (!digit) return l->text("validationPasswordNeedsDigit");
    if (!special) return l->text("validationPasswordNeedsSpecial");
    return std::nullopt;
  };
}

FieldValidator FormValidators::confirmPassword(const AppLocalizations& l10n, std::function<std::string()> otherField) {
  const AppLocalizations* l = &l10n;
  return [l, otherField = std::move(otherField)](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (isEmpty(v)) return l->text("validationPasswordRequired");
    // Compared exactly, without trimming. With no otherField the comparison is with an empty text,
    // which a value that got this far cannot equal.
    if (*v != (otherField ? otherField() : std::string())) return l->text("validationPasswordsDoNotMatch");
    return std::nullopt;
  };
}

}  // namespace sorvani::app
