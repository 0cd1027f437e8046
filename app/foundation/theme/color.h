#pragma once
// ARGB colours, as the colour tables write them (0xAARRGGBB).

#include <cstdint>
#include <string>

namespace sorvani::app {

struct Color {
  std::uint32_t argb = 0xFF000000;

  constexpr Color() = default;
  constexpr explicit Color(std::uint32_t v) : argb(v) {}
  static constexpr Color white() { return Color(0xFFFFFFFF); }
  static constexpr Color black() { return Color(0xFF000000); }
  static Color fromRgb(double r, double g, double b, double a = 1.0);  // 0..1 each

  constexpr int alpha() const { return (argb >> 24) & 0xFF; }
  constexpr int red() const { return (argb >> 16) & 0xFF; }
  constexpr int green() const { return (argb >> 8) & 0xFF; }
  constexpr int blue() const { return argb & 0xFF; }
  double opacity() const { return alpha() / 255.0; }

  // Same colour with this opacity (0..1).
  Color withOpacity(double opacity) const;
  // Linear blend in sRGB including alpha, t in 0..1.
  static Color lerp(Color a, Color b, double t);

  // "#RRGGBB" when opaque, "rgba(r,g,b,a)" otherwise: for GTK CSS.
  std::string css() const;

  constexpr bool operator==(const Color&) const = default;
};

}  // namespace sorvani::app
