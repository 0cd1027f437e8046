/*
 * Turns date texts into microseconds since the epoch and writes such counts back as UTC or local
 * text. parseMicros first tries a bare date and hands other texts to GLib. Both writers cut the
 * count into whole seconds and a remainder with split, then share formatWith.
 */
#include "app/models/time/iso8601.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include <glib.h>

namespace sorvani::app::iso8601 {

namespace {

// [+-]digits{1,6} "-" digits{1,2} "-" digits{1,2}, nothing else.
bool bareDate(std::string_view s, int& y, int& m, int& d) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  auto number = [&](int minDigits, int maxDigits, int& out) {
    std::size_t start = i;
    out = 0;
    // Stops at maxDigits, so an overlong run fails at the next separator test: in "2026-123-1" the
    // month takes 12 and then meets 3 where a dash must stand. Six digits also keep the year well
    // inside int.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && static_cast<int>(i - start) < maxDigits) {
      out = out * 10 + (s[i++] - '0');
    }
    return static_cast<int>(i - start) >= minDigits;
  };
  if (!number(1, 6, y) || i >= s.size() || s[i++] != '-') return false;
  if (!number(1, 2, m) || i >= s.size() || s[i++] != '-') return false;
  if (!number(1, 2, d) || i != s.size()) return false;
  if (negative) y = -y;
  return true;
}

std::string formatWith(const std::tm& tm, std::int64_t micros, bool utc) {
  char head[48];
  std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(micros / 1000));
  std::string out = head;
  // 123456 is written as .123456 and 120000 as .120; a remainder of 5 is padded to 005.
  if (micros % 1000 != 0) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "%03d", static_cast<int>(micros % 1000));
    out += tail;
  }
  if (utc) out += 'Z';
  return out;
}

void split(std::int64_t us, std::time_t& secs, std::int64_t& micros) {
  secs = static_cast<std::time_t>(us / 1'000'000);
  micros = us % 1'000'000;
  // Division rounds towards zero, but a clock time needs a fraction from 0 to 999999: -500000
  // first splits into 0 and -500000, then becomes second -1 plus 500000.
  if (micros < 0) {
    micros += 1'000'000;
    secs -= 1;
  }
}

}  // namespace

std::optional<std::int64_t> parseMicros(std::string_view text) {
  if (text.empty()) return std::nullopt;
  GDateTime* dt = nullptr;
  int y = 0, m = 0, d = 0;
  if (bareDate(text, y, m, d)) {
    if (y < 1 || y > 9999) return std::nullopt;  // GLib's range
    dt = g_date_time_new_local(y, m, d, 0, 0, 0);
  } else {
    std::string s(text);
    if (s.size() > 10 && s[10] == ' ') s[10] = 'T';
    GTimeZone* local = g_time_zone_new_local();
    dt = g_date_time_new_from_iso8601(s.c_str(), local);
    g_time_zone_unref(local);
  }
  // Also reached for a day that does not exist, such as 2026-02-30.
  if (!dt) return std::nullopt;
  std::int64_t us = static_cast<std::int64_t>(g_date_time_to_unix(dt)) * 1'000'000 + g_date_time_get_microsecond(dt);
  g_date_time_unref(dt);
  return us;
}

std::string formatUtc(std::int64_t epochMicros) {
  std::time_t secs;
  std::int64_t micros;
  split(epochMicros, secs, micros);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return formatWith(tm, micros, true);
}

std::string formatLocal(std::int64_t epochMicros) {
  std::time_t secs;
  std::int64_t micros;
  split(epochMicros, secs, micros);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return formatWith(tm, micros, false);
}

}  // namespace sorvani::app::iso8601
