#pragma once
// A full colour scheme with the usual roles, and the seed-colour generator behind it:
// tonal palettes in CIE L*C*h (tone = L*), one per key colour, neutral palettes from the
// primary hue, and fixed tones per role and brightness.

#include <optional>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

enum class Brightness { light, dark };

struct ColorScheme {
  Brightness brightness = Brightness::light;
  Color primary, onPrimary;
  // Absent in a hand-made scheme; readers fall back to the primary.
  std::optional<Color> primaryContainer;
  Color onPrimaryContainer;
  Color secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  Color tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  Color error, onError, errorContainer, onErrorContainer;
  Color surface, onSurface, surfaceVariant, onSurfaceVariant;
  Color surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  Color inverseSurface, onInverseSurface, inversePrimary;
  Color outline, outlineVariant;
  Color shadow = Color::black(), scrim = Color::black();
  Color surfaceTint;

  Color primaryContainerOrPrimary() const { return primaryContainer.value_or(primary); }

  // Generated from three key colours for one brightness.
  static ColorScheme fromSeeds(Color primaryKey, Color secondaryKey, Color tertiaryKey, Brightness brightness);

  static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);

  bool operator==(const ColorScheme&) const = default;
};

// One hue and chroma at any tone (0 black .. 100 white), gamut-mapped to sRGB.
class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette of(Color key, double minChroma = 0, double maxChroma = 200);
  Color tone(double t) const;
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

 private:
  double hue_, chroma_;
};

// CIE L* of a colour: the "tone" the palettes are built on.
double toneOf(Color c);

}  // namespace sorvani::app
