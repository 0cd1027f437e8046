/*
 * Packs channel values from 0..1 into ARGB integers, blends colours and prints them as CSS.
 */
#include "app/foundation/theme/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvani::app {

namespace {
// Clamping keeps the result within 0..255, so the shifts in the callers cannot spill into a
// neighbouring channel.
std::uint32_t channel(double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
}  // namespace

Color Color::fromRgb(double r, double g, double b, double a) {
  return Color((channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b));
}

Color Color::withOpacity(double opacity) const { return Color((channel(opacity) << 24) | (argb & 0x00FFFFFF)); }

Color Color::lerp(Color a, Color b, double t) {
  // Halfway from 0 to 255 is 127.5, which channel rounds to 128.
  auto mix = [t](int x, int y) { return (x + (y - x) * t) / 255.0; };
  return fromRgb(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

std::string Color::css() const {
  char buf[48];
  if (alpha() == 255) {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", red(), green(), blue());
  } else {
    std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%.3f)", red(), green(), blue(), opacity());
  }
  return buf;
}

}  // namespace sorvani::app
