#include "app/l10n/locale_format.h"

#include "app/models/time/iso8601.h"

#include <glib.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>

#include "app/l10n/app_localizations.h"

namespace sorvani::app {

namespace {

std::unique_ptr<icu::TimeZone>& zoneOverride() {
  static std::unique_ptr<icu::TimeZone> zone;
  return zone;
}

icu::Locale localeOf(std::string_view code) { return icu::Locale(resolveLanguageCode(code).c_str()); }

icu::DateFormat::EStyle icuStyle(DateStyle s) {
  switch (s) {
    case DateStyle::Short: return icu::DateFormat::kShort;
    case DateStyle::Medium: return icu::DateFormat::kMedium;
    case DateStyle::Long: return icu::DateFormat::kLong;
    case DateStyle::Full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kMedium;
}

std::string run(icu::DateFormat* fmt, std::int64_t epochMs) {
  if (!fmt) return {};
  if (zoneOverride()) fmt->setTimeZone(*zoneOverride());
  icu::UnicodeString out;
  fmt->format(static_cast<UDate>(epochMs), out);
  std::string s;
  out.toUTF8String(s);
  return s;
}

}  // namespace

void setFormattingTimeZoneForTesting(std::string_view zoneId) {
  if (zoneId.empty()) {
    zoneOverride().reset();
  } else {
    zoneOverride().reset(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(), static_cast<int32_t>(zoneId.size())))));
  }
}

std::optional<std::int64_t> parseIso8601(std::string_view text) {
  auto us = iso8601::parseMicros(text);
  if (!us) return std::nullopt;
  return *us / 1000;
}

std::string formatDate(std::int64_t epochMs, std::string_view languageCode, DateStyle style) {
  std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createDateInstance(icuStyle(style), localeOf(languageCode)));
  return run(fmt.get(), epochMs);
}

std::string formatDateTime(std::int64_t epochMs, std::string_view languageCode, DateStyle dateStyle,
                           DateStyle timeStyle) {
  std::unique_ptr<icu::DateFormat> fmt(
      icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), localeOf(languageCode)));
  return run(fmt.get(), epochMs);
}

std::string formatDateSkeleton(std::int64_t epochMs, std::string_view skeleton, std::string_view languageCode) {
  UErrorCode status = U_ZERO_ERROR;
  auto locale = localeOf(languageCode);
  std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return formatDate(epochMs, languageCode);
  auto pattern = gen->getBestPattern(
      icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size()))), status);
  if (U_FAILURE(status)) return formatDate(epochMs, languageCode);
  icu::SimpleDateFormat fmt(pattern, locale, status);
  if (U_FAILURE(status)) return formatDate(epochMs, languageCode);
  return run(&fmt, epochMs);
}

std::string formatNumber(double value, std::string_view languageCode, int maxFractionDigits) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> fmt(icu::NumberFormat::createInstance(localeOf(languageCode), status));
  if (U_FAILURE(status)) return std::to_string(value);
  fmt->setMaximumFractionDigits(maxFractionDigits);
  icu::UnicodeString out;
  fmt->format(value, out);
  std::string s;
  out.toUTF8String(s);
  return s;
}

std::string formatPercent(double percent, std::string_view languageCode) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> fmt(icu::NumberFormat::createPercentInstance(localeOf(languageCode), status));
  if (U_FAILURE(status)) return std::to_string(static_cast<long long>(percent)) + " %";
  icu::UnicodeString out;
  fmt->format(percent / 100.0, out);
  std::string s;
  out.toUTF8String(s);
  return s;
}

}  // namespace sorvani::app
