#pragma once
// The table of functions libsorvani_icu.so hands to app/l10n/icu_text.cc: the module and the
// library are built together, so the table holds C++ types and is checked by its size only.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvani::app::icu_text {

using MessageArg = std::variant<std::int64_t, double, std::string>;

struct TextMatch {
  int start = 0, end = 0;  // UTF-16 units
  std::string text;
};

struct CompiledMessage;

struct Api {
  std::size_t size;  // sizeof(Api) of the build that made the module
  std::string (*upper)(std::string_view);
  std::string (*lower)(std::string_view);
  std::string (*trim)(std::string_view);
  std::string (*collapse)(std::string_view);
  std::string (*firstUnitCased)(std::string_view, bool upper);
  std::string (*sortKey)(std::string_view);
  int (*compareCodeUnits)(std::string_view, std::string_view);
  int (*utf16Length)(std::string_view);
  // The UTF-16 units [start, limit) (limits are pinned to the text).
  std::string (*utf16Slice)(std::string_view, int start, int limit);
  std::string (*utf16Replace)(std::string_view, int start, int limit, std::string_view replacement);
  std::string (*joinedRuns)(std::string_view);
  std::vector<TextMatch> (*findWordsFrom)(std::string_view text, std::string_view stem);
  // Styles 0..3 (short .. full); a negative time style formats the date alone.
  std::string (*formatDate)(std::int64_t epochMs, const std::string& locale, int dateStyle, int timeStyle);
  // Empty when the language has no pattern for the skeleton.
  std::string (*formatDateSkeleton)(std::int64_t epochMs, std::string_view skeleton, const std::string& locale,
                                    bool* ok);
  std::string (*formatNumber)(double value, const std::string& locale, int maxFractionDigits, bool* ok);
  std::string (*formatPercent)(double fraction, const std::string& locale, bool* ok);
  void (*setTimeZone)(std::string_view zoneId);
  CompiledMessage* (*compileMessage)(const std::string& pattern, const std::string& locale, std::string* error);
  void (*freeMessage)(CompiledMessage*);
  bool (*formatMessage)(CompiledMessage*, const std::vector<std::string>& names, const std::vector<MessageArg>& values,
                        std::string* out, std::string* error);
};

}  // namespace sorvani::app::icu_text

// The module's one exported symbol.
extern "C" const sorvani::app::icu_text::Api* sorvani_icu_text_api();
