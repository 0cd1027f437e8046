// libsorvani_icu.so: the app's text work that needs ICU, loaded on its first use (see
// app/l10n/icu_text.h).
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/numfmt.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "app/l10n/icu/icu_text_api.h"

namespace sorvani::app::icu_text {

// The handle behind the opaque pointer in the table. compileMessage passes ownership to the
// caller, who gives it back through freeMessage, so this module deletes what it allocated.
struct CompiledMessage {
  std::unique_ptr<icu::MessageFormat> format;
};

namespace {

icu::UnicodeString u(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Unicode does not class U+FEFF as white space, so it is added here for trim and collapse;
// joinedRuns does not count it.
bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) || c == 0xFEFF; }

// The root locale keeps the result independent of the system's language: under Turkish rules "i"
// would become "İ".
std::string upper(std::string_view text) {
  auto s = u(text);
  s.toUpper(icu::Locale::getRoot());
  return utf8(s);
}

std::string lower(std::string_view text) {
  auto s = u(text);
  s.toLower(icu::Locale::getRoot());
  return utf8(s);
}

std::string trim(std::string_view text) {
  auto s = u(text);
  int32_t b = 0, e = s.length();
  while (b < e && isSpace(s.char32At(b))) b += U16_LENGTH(s.char32At(b));
  // moveIndex32 steps back a whole code point, so a surrogate pair at the end is tested as one
  // character. Text of nothing but white space ends with b == e and gives an empty string.
  while (e > b) {
    int32_t p = s.moveIndex32(e, -1);
    if (!isSpace(s.char32At(p))) break;
    e = p;
  }
  return utf8(s.tempSubStringBetween(b, e));
}

icu::UnicodeString collapseU(const icu::UnicodeString& s) {
  icu::UnicodeString out;
  bool pendingBlank = false;
  for (int32_t i = 0; i < s.length();) {
    UChar32 c = s.char32At(i);
    i += U16_LENGTH(c);
    if (isSpace(c)) {
      // The blank is only remembered here and written before the next visible character, so white
      // space at the end is dropped. While nothing has been written it is not even remembered,
      // which drops it at the start: " a  b " gives "a b".
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) out.append(static_cast<UChar>(u' '));
    pendingBlank = false;
    out.append(c);
  }
  return out;
}

std::string collapse(std::string_view text) { return utf8(collapseU(u(text))); }

// Case of one UTF-16 unit: a lone surrogate half stays as it is.
std::string firstUnitCased(std::string_view text, bool toUpper) {
  auto s = collapseU(u(text));
  if (s.isEmpty()) return {};
  UChar first = s.charAt(0);
  if (!U16_IS_SURROGATE(first)) {
    icu::UnicodeString one(first);
    if (toUpper) one.toUpper(icu::Locale::getRoot());
    else one.toLower(icu::Locale::getRoot());
    // The mapping may yield more than one unit, so a string is put in, not a single unit: "ßa" in
    // upper case becomes "SSa".
    s.replace(0, 1, one);
  }
  return utf8(s);
}

std::string sortKey(std::string_view text) {
  auto s = u(text);
  // Lowercasing comes first so that capital umlauts are caught by the replacements below: "Äpfel"
  // gives "apfel" and "Straße" gives "strasse". Other accents stay, as in "é".
  s.toLower(icu::Locale::getRoot());
  s.findAndReplace(icu::UnicodeString(u"ä"), icu::UnicodeString(u"a"));
  s.findAndReplace(icu::UnicodeString(u"ö"), icu::UnicodeString(u"o"));
  s.findAndReplace(icu::UnicodeString(u"ü"), icu::UnicodeString(u"u"));
  s.findAndReplace(icu::UnicodeString(u"ß"), icu::UnicodeString(u"ss"));
  return utf8(s);
}

int compareCodeUnits(std::string_view a, std::string_view b) {
  // The order is that of UTF-16 units, neither code points nor a language's alphabet: U+1F600
  // starts with the unit 0xD83D and so sorts before U+FFFD.
  int8_t r = u(a).compare(u(b));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int utf16Length(std::string_view text) { return u(text).length(); }

std::string utf16Slice(std::string_view text, int start, int limit) {
  // A limit inside a surrogate pair leaves a lone half, which comes out as U+FFFD in the UTF-8
  // result.
  return utf8(u(text).tempSubStringBetween(start, limit));
}

std::string utf16Replace(std::string_view text, int start, int limit, std::string_view replacement) {
  auto s = u(text);
  s.replaceBetween(start, limit, u(replacement));
  return utf8(s);
}

// Each run of '/' and white space becomes one '_'.
std::string joinedRuns(std::string_view text) {
  auto src = u(text);
  icu::UnicodeString out;
  bool inRun = false;
  for (int32_t i = 0; i < src.length();) {
    UChar32 c = src.char32At(i);
    i += U16_LENGTH(c);
    if (c == u'/' || u_isUWhiteSpace(c)) {
      // Only the first character of a run writes the underscore. Unlike in collapse, runs at the
      // ends leave a mark too: "a / b/" gives "a_b_".
      if (!inRun) out.append(static_cast<UChar>(u'_'));
      inRun = true;
    } else {
      out.append(c);
      inRun = false;
    }
  }
  return utf8(out);
}

// The stem, every character with a meaning in a pattern escaped.
icu::UnicodeString quoted(const icu::UnicodeString& stem) {
  static const icu::UnicodeString kMeta(u"\\^$.|?*+()[]{}-#&~");
  icu::UnicodeString out;
  for (int32_t i = 0; i < stem.length();) {
    UChar32 c = stem.char32At(i);
    i += U16_LENGTH(c);
    // The range test must come before the cast: cut to 16 bits, U+1002E would look like "." and
    // get a stray backslash.
    if (c < 0x80 && kMeta.indexOf(static_cast<UChar>(c)) >= 0) out.append(static_cast<UChar>(u'\\'));
    out.append(c);
  }
  return out;
}

// Words (letters only) that begin with `stem`, in any case.
std::vector<TextMatch> findWordsFrom(std::string_view text, std::string_view stem) {
  std::vector<TextMatch> found;
  // The lookbehind refuses a match that has a letter right before it: the stem "haus" finds
  // "Hauses" but not the end of "Rathaus".
  icu::UnicodeString pattern(u"(?<!\\p{L})");
  pattern.append(quoted(u(stem)));
  pattern.append(u"\\p{L}*");
  UErrorCode status = U_ZERO_ERROR;
  UParseError pe;
  std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(pattern, UREGEX_CASE_INSENSITIVE, pe, status));
  if (U_FAILURE(status)) return found;
  // The matcher refers to this string without copying it, so it must be a named variable that
  // lives as long as the matcher.
  auto input = u(text);
  std::unique_ptr<icu::RegexMatcher> m(p->matcher(input, status));
  if (U_FAILURE(status)) return found;
  while (m->find(status) && U_SUCCESS(status)) {
    int32_t s = m->start(status), e = m->end(status);
    if (U_FAILURE(status)) break;
    found.push_back({s, e, utf8(input.tempSubStringBetween(s, e))});
  }
  return found;
}

// Null means the system's zone. The zone is shared by all date formatting and replaced without a
// lock, so set it while no other thread formats.
std::unique_ptr<icu::TimeZone>& zoneOverride() {
  static std::unique_ptr<icu::TimeZone> zone;
  return zone;
}

void setTimeZone(std::string_view zoneId) {
  if (zoneId.empty()) zoneOverride().reset();
  else zoneOverride().reset(icu::TimeZone::createTimeZone(u(zoneId)));
}

icu::DateFormat::EStyle icuStyle(int s) {
  switch (s) {
    case 0: return icu::DateFormat::kShort;
    case 1: return icu::DateFormat::kMedium;
    case 2: return icu::DateFormat::kLong;
    case 3: return icu::DateFormat::kFull;
    default: return icu::DateFormat::kMedium;
  }
}

std::string run(icu::DateFormat* fmt, std::int64_t epochMs) {
  if (!fmt) return {};
  // The formatter takes its own copy of the zone, so the override stays owned here.
  if (zoneOverride()) fmt->setTimeZone(*zoneOverride());
  icu::UnicodeString out;
  fmt->format(static_cast<UDate>(epochMs), out);
  return utf8(out);
}

std::string formatDate(std::int64_t epochMs, const std::string& locale, int dateStyle, int timeStyle) {
  icu::Locale l(locale.c_str());
  std::unique_ptr<icu::DateFormat> fmt(
      timeStyle < 0 ? icu::DateFormat::createDateInstance(icuStyle(dateStyle), l)
                    : icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), l));
  return run(fmt.get(), epochMs);
}

std::string formatDateSkeleton(std::int64_t epochMs, std::string_view skeleton, const std::string& locale, bool* ok) {
  *ok = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale l(locale.c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(l, status));
  if (U_FAILURE(status)) return {};
  // The skeleton only names the wanted fields; the generator finds the order and punctuation.
  // "yMMMd" becomes "d. MMM y" in German and "MMM d, y" in English.
  auto pattern = gen->getBestPattern(u(skeleton), status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat fmt(pattern, l, status);
  if (U_FAILURE(status)) return {};
  *ok = true;
  return run(&fmt, epochMs);
}

std::string formatNumber(double value, const std::string& locale, int maxFractionDigits, bool* ok) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> fmt(icu::NumberFormat::createInstance(icu::Locale(locale.c_str()), status));
  *ok = U_SUCCESS(status);
  if (!*ok) return {};
  // Only the upper limit is set, so no zeros are padded: with 2 digits in English, 1.239 gives
  // "1.24" and 3.0 gives "3".
  fmt->setMaximumFractionDigits(maxFractionDigits);
  icu::UnicodeString out;
  fmt->format(value, out);
  return utf8(out);
}

// Takes a fraction, since ICU's percent style multiplies by 100 itself: 0.42 gives 42 percent.
std::string formatPercent(double fraction, const std::string& locale, bool* ok) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> fmt(icu::NumberFormat::createPercentInstance(icu::Locale(locale.c_str()), status));
  *ok = U_SUCCESS(status);
  if (!*ok) return {};
  icu::UnicodeString out;
  fmt->format(fraction, out);
  return utf8(out);
}

CompiledMessage* compileMessage(const std::string& pattern, const std::string& locale, std::string* error) {
  UErrorCode status = U_ZERO_ERROR;
  auto m = std::make_unique<CompiledMessage>();
  m->format =
      std::make_unique<icu::MessageFormat>(icu::UnicodeString::fromUTF8(pattern), icu::Locale(locale.c_str()), status);
  // A malformed pattern shows up only in the status; on this return the unique_ptr frees the
  // message that was begun.
  if (U_FAILURE(status)) {
    *error = u_errorName(status);
    return nullptr;
  }
  return m.release();
}

void freeMessage(CompiledMessage* m) { delete m; }

bool formatMessage(CompiledMessage* m, const std::vector<std::string>& names, const std::vector<MessageArg>& args,
                   std::string* out, std::string* error) {
  // Names and values are paired by position and ICU is told only the number of names, so both
  // lists must have the same length.
  std::vector<icu::UnicodeString> n;
  std::vector<icu::Formattable> v;
  for (const auto& name : names) n.push_back(icu::UnicodeString::fromUTF8(name));
  for (const auto& a : args) {
    // Numbers have to reach ICU as numbers: a plural argument passed as text makes the format call
    // fail.
    if (auto* i = std::get_if<std::int64_t>(&a)) v.emplace_back(static_cast<int64_t>(*i));
    else if (auto* d = std::get_if<double>(&a)) v.emplace_back(*d);
    else v.emplace_back(icu::UnicodeString::fromUTF8(std::get<std::string>(a)));
  }
  icu::UnicodeString result;
  UErrorCode status = U_ZERO_ERROR;
  m->format->format(n.data(), v.data(), static_cast<int32_t>(n.size()), result, status);
  if (U_FAILURE(status)) {
    *error = u_errorName(status);
    return false;
  }
  *out = utf8(result);
  return true;
}

// The entries are matched to the fields of Api by position. Functions of the same type, such as
// upper and lower, could be swapped without a compile error, and the size check would not notice,
// so change both lists together.
const Api kApi{
    sizeof(Api),        upper,        lower,         trim,         collapse,       firstUnitCased, sortKey,
    compareCodeUnits,   utf16Length,  utf16Slice,    utf16Replace, joinedRuns,     findWordsFrom,  formatDate,
    formatDateSkeleton, formatNumber, formatPercent, setTimeZone,  compileMessage, freeMessage,    formatMessage};

}  // namespace
}  // namespace sorvani::app::icu_text

// C linkage keeps the name unmangled, so that dlsym can find it by its plain text.
extern "C" __attribute__((visibility("default"))) const sorvani::app::icu_text::Api* sorvani_icu_text_api() {
  return &sorvani::app::icu_text::kApi;
}
