#pragma once
// Dates and numbers written the way the current language writes them (ICU).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvani::app {

enum class DateStyle { Short, Medium, Long, Full };

// Milliseconds since the epoch of an ISO-8601 text ("2026-03-01T10:00:00Z"); a text without
// a zone is local time. nullopt for anything unreadable.
std::optional<std::int64_t> parseIso8601(std::string_view text);

// A date in the language's own style ("14.12.2026", "Dec 14, 2026", "14 déc. 2026").
std::string formatDate(std::int64_t epochMs, std::string_view languageCode, DateStyle style = DateStyle::Medium);
std::string formatDateTime(std::int64_t epochMs, std::string_view languageCode, DateStyle dateStyle = DateStyle::Medium,
                           DateStyle timeStyle = DateStyle::Short);
// A date from an ICU skeleton ("yMMMd", "EEEEdMMMM", "Hm"): the language picks order and
// punctuation.
std::string formatDateSkeleton(std::int64_t epochMs, std::string_view skeleton, std::string_view languageCode);

// 1234.5 -> "1.234,5" (de), "1,234.5" (en), "1 234,5" (fr, narrow no-break space).
std::string formatNumber(double value, std::string_view languageCode, int maxFractionDigits = 2);
// 42 -> "42 %" (de, fr), "42%" (en).
std::string formatPercent(double percent, std::string_view languageCode);

// Tests and tools: format in this time zone instead of the system's (e.g. "UTC"); empty
// restores the default.
void setFormattingTimeZoneForTesting(std::string_view zoneId);

}  // namespace sorvani::app
