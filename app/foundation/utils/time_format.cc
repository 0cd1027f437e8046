/*
 * Writes a number of seconds as text, zero-padded for a timer or with units for a duration.
 */
#include "app/foundation/utils/time_format.h"

#include <algorithm>
#include <cstdio>

namespace sorvani::app {

std::string formatTimerDisplay(std::int64_t seconds) {
  // The upper limit keeps minutes to three digits; a negative count shows as "00 s".
  auto s = std::clamp<std::int64_t>(seconds, 0, 59999);
  char buf[32];
  if (s < 60) {
    std::snprintf(buf, sizeof buf, "%02lld s", static_cast<long long>(s));
  } else {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  }
  return buf;
}

std::string formatDuration(std::int64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  // Hours are not split off: 3725 gives "62 min 5 s".
  auto minutes = seconds / 60;
  auto rest = seconds % 60;
  if (rest == 0) return std::to_string(minutes) + " min";
  return std::to_string(minutes) + " min " + std::to_string(rest) + " s";
}

}  // namespace sorvani::app
