/*
 * Formats dates and numbers for a language code by calling the ICU module's table. Each code first
 * goes through resolveLanguageCode, so an unsupported one formats as German. Where the module
 * reports failure through its ok flag, a plainer text is returned instead of an error.
 */
#include "app/l10n/locale_format.h"

#include "app/models/time/iso8601.h"

#include <string>

#include "app/l10n/app_localizations.h"
#include "app/l10n/icu_text.h"

namespace sorvani::app {

namespace {

std::string localeOf(std::string_view code) { return resolveLanguageCode(code); }

// These numbers must agree with the styles icuStyle expects in the module.
int styleIndex(DateStyle s) {
  switch (s) {
    case DateStyle::Short: return 0;
    case DateStyle::Medium: return 1;
    case DateStyle::Long: return 2;
    case DateStyle::Full: return 3;
  }
  return 1;
}

}  // namespace

void setFormattingTimeZoneForTesting(std::string_view zoneId) { icu_text::api().setTimeZone(zoneId); }

std::optional<std::int64_t> parseIso8601(std::string_view text) {
  auto us = iso8601::parseMicros(text);
  if (!us) return std::nullopt;
  // Whole milliseconds only, cut toward zero: 1500999 microseconds give 1500.
  return *us / 1000;
}

std::string formatDate(std::int64_t epochMs, std::string_view languageCode, DateStyle style) {
  return icu_text::api().formatDate(epochMs, localeOf(languageCode), styleIndex(style), -1);
}

std::string formatDateTime(std::int64_t epochMs, std::string_view languageCode, DateStyle dateStyle,
                           DateStyle timeStyle) {
  return icu_text::api().formatDate(epochMs, localeOf(languageCode), styleIndex(dateStyle), styleIndex(timeStyle));
}

std::string formatDateSkeleton(std::int64_t epochMs, std::string_view skeleton, std::string_view languageCode) {
  bool ok = false;
  auto out = icu_text::api().formatDateSkeleton(epochMs, skeleton, localeOf(languageCode), &ok);
  return ok ? out : formatDate(epochMs, languageCode);
}

std::string formatNumber(double value, std::string_view languageCode, int maxFractionDigits) {
  bool ok = false;
  auto out = icu_text::api().formatNumber(value, localeOf(languageCode), maxFractionDigits, &ok);
  // The fallback ignores language and digit limit: 1234.5 gives six decimals.
  return ok ? out : std::to_string(value);
}

std::string formatPercent(double percent, std::string_view languageCode) {
  bool ok = false;
  // Callers pass 42 for 42 percent, while the module wants 0.42.
  auto out = icu_text::api().formatPercent(percent / 100.0, localeOf(languageCode), &ok);
  // The cast drops the fraction, so 42.7 falls back to "42 %".
  return ok ? out : std::to_string(static_cast<long long>(percent)) + " %";
}

}  // namespace sorvani::app
