#include "app/features/vocab/utils/vocab_text.h"

#include <array>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace sorvani::app {

namespace {

icu::UnicodeString u(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8Of(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) || c == 0xFEFF; }

icu::UnicodeString collapseU(const icu::UnicodeString& s) {
  icu::UnicodeString out;
  bool pendingBlank = false;
  for (int32_t i = 0; i < s.length();) {
    UChar32 c = s.char32At(i);
    i += U16_LENGTH(c);
    if (isSpace(c)) {
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) out.append(static_cast<UChar>(u' '));
    pendingBlank = false;
    out.append(c);
  }
  return out;
}

// Case of one UTF-16 unit: a lone surrogate half stays as it is.
icu::UnicodeString withFirstUnit(icu::UnicodeString s, bool upper) {
  if (s.isEmpty()) return s;
  UChar first = s.charAt(0);
  if (U16_IS_SURROGATE(first)) return s;
  icu::UnicodeString one(first);
  if (upper) one.toUpper(icu::Locale::getRoot());
  else one.toLower(icu::Locale::getRoot());
  s.replace(0, 1, one);
  return s;
}

}  // namespace

std::string VocabText::trim(std::string_view text) {
  auto s = u(text);
  int32_t b = 0, e = s.length();
  while (b < e && isSpace(s.char32At(b))) b += U16_LENGTH(s.char32At(b));
  while (e > b) {
    UChar32 c = s.char32At(e - 1);
    if (!isSpace(c)) break;
    e -= U16_LENGTH(c);
  }
  return utf8Of(s.tempSubStringBetween(b, e));
}

std::string VocabText::collapse(std::string_view text) { return utf8Of(collapseU(u(text))); }

std::string VocabText::capitalize(std::string_view text) { return utf8Of(withFirstUnit(collapseU(u(text)), true)); }

std::string VocabText::lowerFirst(std::string_view text) { return utf8Of(withFirstUnit(collapseU(u(text)), false)); }

std::string VocabText::lemma(std::string_view text, bool isNoun) {
  return isNoun ? capitalize(text) : lowerFirst(text);
}

std::string VocabText::lower(std::string_view text) {
  auto s = u(text);
  s.toLower(icu::Locale::getRoot());
  return utf8Of(s);
}

std::string VocabText::upper(std::string_view text) {
  auto s = u(text);
  s.toUpper(icu::Locale::getRoot());
  return utf8Of(s);
}

std::optional<std::string> VocabText::article(const std::optional<std::string>& article,
                                              const std::optional<std::string>& gender) {
  if (article) {
    auto a = lower(trim(*article));
    if (!a.empty()) return a;
  }
  if (!gender) return std::nullopt;
  auto g = lower(trim(*gender));
  if (g == "mask" || g == "m" || g == "der" || g == "masculine") return "der";
  if (g == "fem" || g == "f" || g == "die" || g == "feminine") return "die";
  if (g == "neutr" || g == "n" || g == "das" || g == "neuter") return "das";
  return std::nullopt;
}

int VocabText::personRank(std::string_view key) {
  static constexpr std::array<std::string_view, 8> kOrder = {"ich", "du",      "er_sie_es", "wir",
                                                             "ihr", "sie_Sie", "sie",       "Sie"};
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (kOrder[i] == key) return static_cast<int>(i);
  }
  return 8;
}

std::string VocabText::sortKey(std::string_view text) {
  auto s = u(text);
  s.toLower(icu::Locale::getRoot());
  s.findAndReplace(icu::UnicodeString(u"ä"), icu::UnicodeString(u"a"));
  s.findAndReplace(icu::UnicodeString(u"ö"), icu::UnicodeString(u"o"));
  s.findAndReplace(icu::UnicodeString(u"ü"), icu::UnicodeString(u"u"));
  s.findAndReplace(icu::UnicodeString(u"ß"), icu::UnicodeString(u"ss"));
  return utf8Of(s);
}

int VocabText::compareCodeUnits(std::string_view a, std::string_view b) {
  int8_t r = u(a).compare(u(b));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int VocabText::length(std::string_view text) { return u(text).length(); }

}  // namespace sorvani::app
