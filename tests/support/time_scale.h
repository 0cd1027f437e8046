#pragma once
// The factor by which tests that race timers against other processes widen their windows:
// $SORVANI_TIME_SCALE (scripts/sanitize-tests sets it; the sanitizers slow every process
// down several times), 1 when unset.

#include <cstdlib>
#include <string>

namespace sorvani::testing {

inline int timeScale() {
  const char* v = std::getenv("SORVANI_TIME_SCALE");
  if (!v || !*v) return 1;
  const int n = std::atoi(v);
  return n < 1 ? 1 : n > 20 ? 20 : n;
}

}  // namespace sorvani::testing
