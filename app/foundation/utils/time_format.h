#pragma once
// The two duration formats of the app: the count-down of timed exercises and the duration
// of an attempt.

#include <cstdint>
#include <string>

namespace sorvani::app {

// 5 -> "05 s", 65 -> "01:05"; clamped to 0..59999 ("999:59").
std::string formatTimerDisplay(std::int64_t seconds);

// 45 -> "45 s", 120 -> "2 min", 125 -> "2 min 5 s".
std::string formatDuration(std::int64_t seconds);

}  // namespace sorvani::app
