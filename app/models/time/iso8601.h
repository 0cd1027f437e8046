#pragma once
// The app's one ISO-8601 reader and writer. Every store, format and statistic goes through
// these, so a date means the same thing everywhere.
//
// Reading accepts a date-time with or without a zone (without: device-local time), "T", "t"
// or a blank between date and time, and a bare date ("2026-03-01", also with one-digit month
// or day, a sign or a longer year), which is local midnight. Anything else is none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvani::app::iso8601 {

// Microseconds since the epoch.
std::optional<std::int64_t> parseMicros(std::string_view text);

// "2026-03-01T10:00:00.000Z": milliseconds always, microseconds only when there are some.
std::string formatUtc(std::int64_t epochMicros);
// The same in device-local time, without a zone.
std::string formatLocal(std::int64_t epochMicros);

}  // namespace sorvani::app::iso8601
