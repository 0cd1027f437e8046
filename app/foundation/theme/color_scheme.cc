/*
 * Derives a whole colour scheme from three key colours by way of CIE Lab. Each key is reduced to a
 * hue and a chroma, a palette then produces that hue at a requested lightness (the tone), and the
 * scheme gives each role a fixed tone that depends on brightness. Because roles differ in tone
 * rather than hue, text and background keep their lightness distance for different keys. Two
 * finished schemes can also be blended role by role.
 */
#include "app/foundation/theme/color_scheme.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

namespace {

constexpr double kPi = 3.14159265358979323846;
// D65 white point.
constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;

// The sRGB transfer curve and, below it, its inverse. Both are linear near black and a power curve
// above.
double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double toGamma(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }
// This and finv change formula at the same point: at t = 216/24389 both branches give 6/29, so the
// conversion has no jump there.
double f(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }
double finv(double t) { return t * t * t > 216.0 / 24389 ? t * t * t : (116 * t - 16) / (24389.0 / 27); }

struct Lab {
  double L, a, b;
};

// The matrix rows add up to the white point, so white comes out as L 100 with a and b near 0.
Lab labOf(Color c) {
  double r = toLinear(c.red() / 255.0), g = toLinear(c.green() / 255.0), b = toLinear(c.blue() / 255.0);
  double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  double fx = f(X / Xn), fy = f(Y / Yn), fz = f(Z / Zn);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Linear sRGB of a Lab colour; may lie outside 0..1.
void linearRgbOf(const Lab& lab, double out[3]) {
  double fy = (lab.L + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  double X = Xn * finv(fx), Y = Yn * finv(fy), Z = Zn * finv(fz);
  out[0] = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
  out[1] = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
  out[2] = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
}

bool inGamut(const double rgb[3]) {
  // The small tolerance lets rounding errors through; without it, colours on the edge, such as
  // white, could be rejected.
  for (int i = 0; i < 3; ++i)
    if (rgb[i] < -1e-6 || rgb[i] > 1 + 1e-6) return false;
  return true;
}

}  // namespace

double toneOf(Color c) { return labOf(c).L; }

TonalPalette TonalPalette::of(Color key, double minChroma, double maxChroma) {
  auto lab = labOf(key);
  double chroma = std::hypot(lab.a, lab.b);
  double hue = std::atan2(lab.b, lab.a) * 180 / kPi;
  // atan2 gives -180..180 degrees; -90 becomes 270.
  if (hue < 0) hue += 360;
  // A key paler than minChroma is strengthened to it. The minimum must not exceed the maximum,
  // which std::clamp requires.
  return TonalPalette(hue, std::clamp(chroma, minChroma, maxChroma));
}

Color TonalPalette::tone(double t) const {
  double L = std::clamp(t, 0.0, 100.0);
  double h = hue_ * kPi / 180;
  // Keep the tone exact and give up chroma until the colour fits in sRGB.
  double lo = 0, hi = chroma_, rgb[3];
  linearRgbOf({L, hi * std::cos(h), hi * std::sin(h)}, rgb);
  if (!inGamut(rgb)) {
    // Bisection: lo fits and hi does not. After 24 halvings even a chroma of 80 is settled to
    // about 0.000005.
    for (int i = 0; i < 24; ++i) {
      double mid = (lo + hi) / 2;
      linearRgbOf({L, mid * std::cos(h), mid * std::sin(h)}, rgb);
      (inGamut(rgb) ? lo : hi) = mid;
    }
    // Needed because rgb still holds the last attempt, which may lie outside the gamut.
    linearRgbOf({L, lo * std::cos(h), lo * std::sin(h)}, rgb);
  }
  return Color::fromRgb(toGamma(std::clamp(rgb[0], 0.0, 1.0)), toGamma(std::clamp(rgb[1], 0.0, 1.0)),
                        toGamma(std::clamp(rgb[2], 0.0, 1.0)));
}

ColorScheme ColorScheme::fromSeeds(Color primaryKey, Color secondaryKey, Color tertiaryKey, Brightness brightness) {
  auto p = TonalPalette::of(primaryKey, 36);
  auto s = TonalPalette::of(secondaryKey, 16);
  auto t = TonalPalette::of(tertiaryKey, 24);
  auto e = TonalPalette(40.85, 80);  // a red for errors
  // The greys borrow the primary's hue with very little chroma, so surfaces look faintly tinted.
  TonalPalette n(p.hue(), 4), nv(p.hue(), 8);

  ColorScheme c;
  c.brightness = brightness;
  const bool light = brightness == Brightness::light;
  // In light the main colour has tone 40 with text at 100, in dark 80 with text at 20: a distance
  // of 60 both times.
  auto roles = [light](const TonalPalette& pal, Color& main, Color& on, Color& container, Color& onContainer) {
    main = pal.tone(light ? 40 : 80);
    on = pal.tone(light ? 100 : 20);
    container = pal.tone(light ? 90 : 30);
    onContainer = pal.tone(light ? 10 : 90);
  };
  // primaryContainer may be empty and is not a plain Color, so roles fills a local first.
  Color pc;
  roles(p, c.primary, c.onPrimary, pc, c.onPrimaryContainer);
  c.primaryContainer = pc;
  roles(s, c.secondary, c.onSecondary, c.secondaryContainer, c.onSecondaryContainer);
  roles(t, c.tertiary, c.onTertiary, c.tertiaryContainer, c.onTertiaryContainer);
  roles(e, c.error, c.onError, c.errorContainer, c.onErrorContainer);
  if (light) {
    c.surface = n.tone(98);
    c.onSurface = n.tone(10);
    c.surfaceVariant = nv.tone(90);
    c.onSurfaceVariant = nv.tone(30);
    c.surfaceContainerLowest = n.tone(100);
    c.surfaceContainerLow = n.tone(96);
    c.surfaceContainer = n.tone(94);
    c.surfaceContainerHigh = n.tone(92);
    c.surfaceContainerHighest = n.tone(90);
    c.inverseSurface = n.tone(20);
    c.onInverseSurface = n.tone(95);
    c.inversePrimary = p.tone(80);
    c.outline = nv.tone(50);
    c.outlineVariant = nv.tone(80);
  } else {
    // Higher containers get lighter here, from tone 4 to 22, while in light they get darker, from
    // 100 to 90.
    c.surface = n.tone(6);
    c.onSurface = n.tone(90);
    c.surfaceVariant = nv.tone(30);
    c.onSurfaceVariant = nv.tone(80);
    c.surfaceContainerLowest = n.tone(4);
    c.surfaceContainerLow = n.tone(10);
    c.surfaceContainer = n.tone(12);
    c.surfaceContainerHigh = n.tone(17);
    c.surfaceContainerHighest = n.tone(22);
    c.inverseSurface = n.tone(90);
    c.onInverseSurface = n.tone(20);
    c.inversePrimary = p.tone(40);
    c.outline = nv.tone(60);
    c.outlineVariant = nv.tone(30);
  }
  c.surfaceTint = c.primary;
  return c;
}

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
  // Brings along brightness, which switches at 0.5.
  ColorScheme c = t < 0.5 ? a : b;
  auto L = [t](Color x, Color y) { return Color::lerp(x, y, t); };
  c.primary = L(a.primary, b.primary);
  c.onPrimary = L(a.onPrimary, b.onPrimary);
  // If only one side has a container, the other's primary stands in; if neither has, it stays
  // empty.
  if (a.primaryContainer || b.primaryContainer)
    c.primaryContainer = L(a.primaryContainerOrPrimary(), b.primaryContainerOrPrimary());
// A colour added to the scheme needs a line here, or it will jump at 0.5 instead of blending.
#define ZR_LERP(field) c.field = L(a.field, b.field)
  ZR_LERP(onPrimaryContainer);
  ZR_LERP(secondary);
  ZR_LERP(onSecondary);
  ZR_LERP(secondaryContainer);
  ZR_LERP(onSecondaryContainer);
  ZR_LERP(tertiary);
  ZR_LERP(onTertiary);
  ZR_LERP(tertiaryContainer);
  ZR_LERP(onTertiaryContainer);
  ZR_LERP(error);
  ZR_LERP(onError);
  ZR_LERP(errorContainer);
  ZR_LERP(onErrorContainer);
  ZR_LERP(surface);
  ZR_LERP(onSurface);
  ZR_LERP(surfaceVariant);
  ZR_LERP(onSurfaceVariant);
  ZR_LERP(surfaceContainerLowest);
  ZR_LERP(surfaceContainerLow);
  ZR_LERP(surfaceContainer);
  ZR_LERP(surfaceContainerHigh);
  ZR_LERP(surfaceContainerHighest);
  ZR_LERP(inverseSurface);
  ZR_LERP(onInverseSurface);
  ZR_LERP(inversePrimary);
  ZR_LERP(outline);
  ZR_LERP(outlineVariant);
  ZR_LERP(shadow);
  ZR_LERP(scrim);
  ZR_LERP(surfaceTint);
#undef ZR_LERP
  return c;
}

}  // namespace sorvani::app
