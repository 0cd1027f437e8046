// Themes: brand colours as listed, the rest generated; the gradient; blending; the
// onboarding variant; the stylesheet.

#include <gtest/gtest.h>

#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/color_scheme.h"
#include "app/foundation/theme/zr_app_gradients.h"

using namespace sorvani::app;

// Runs the same checks on both themes. Colours that differ by brightness are columns of the table;
// the secondary and tertiary families are written into the loop because light and dark share them.
TEST(AppTheme, BrandColoursArePinnedPerBrightness) {
  struct Case {
    const AppThemeData* theme;
    uint32_t primary, onPrimary, primaryContainer, onPrimaryContainer, outline;
  };
  for (const auto& c : std::vector<Case>{
           {&AppTheme::light(), 0xFF002A42, 0xFFFFFFFF, 0xFFD4E0E8, 0xFF002A42, 0xFFDCE1E6},
           {&AppTheme::dark(), 0xFF8BB4CC, 0xFF002A42, 0xFF1A3F54, 0xFFD4E0E8, 0xFF8A9BAB},
       }) {
    const auto& s = c.theme->colorScheme;
    EXPECT_EQ(s.primary.argb, c.primary);
    EXPECT_EQ(s.onPrimary.argb, c.onPrimary);
    // Reached through a pointer-like access, unlike the other roles, because a scheme may have no
    // primary container; the gradient test below builds one that lacks it.
    EXPECT_EQ(s.primaryContainer->argb, c.primaryContainer);
    EXPECT_EQ(s.onPrimaryContainer.argb, c.onPrimaryContainer);
    EXPECT_EQ(s.outline.argb, c.outline);
    EXPECT_EQ(s.secondary.argb, 0xFFFF8A3Du);
    EXPECT_EQ(s.onSecondary.argb, 0xFF2A1400u);
    EXPECT_EQ(s.secondaryContainer.argb, 0xFFFFDCC8u);
    EXPECT_EQ(s.onSecondaryContainer.argb, 0xFF3D1F0Au);
    EXPECT_EQ(s.tertiary.argb, 0xFF2A9D8Fu);
    EXPECT_EQ(s.onTertiary.argb, 0xFFFFFFFFu);
    EXPECT_EQ(s.tertiaryContainer.argb, 0xFFB8E8E0u);
    EXPECT_EQ(s.onTertiaryContainer.argb, 0xFF003730u);
    // The theme's own primary, outlined-button and text-button colours must equal the scheme's
    // primary, so a change to one alone fails here.
    EXPECT_EQ(c.theme->primaryColor, s.primary);
    EXPECT_EQ(c.theme->outlinedButtonForeground, s.primary);
    EXPECT_EQ(c.theme->textButtonForeground, s.primary);
  }
  EXPECT_EQ(AppTheme::light().scaffoldBackgroundColor.argb, 0xFFEEF0F2u);
  // Dark keeps the generated page background: a very dark surface, not the light grey.
  EXPECT_EQ(AppTheme::dark().scaffoldBackgroundColor, AppTheme::dark().colorScheme.surface);
  // Tones run from 0 for black to 100 for white, so these two bounds keep the dark page nearly
  // black and the light surface nearly white.
  EXPECT_LT(toneOf(AppTheme::dark().scaffoldBackgroundColor), 12);
  EXPECT_GT(toneOf(AppTheme::light().colorScheme.surface), 95);
  // Compares addresses, not values: repeated calls must hand out the same object, which is what
  // lets the table above keep pointers to the themes.
  EXPECT_EQ(&AppTheme::light(), &AppTheme::light());  // built once
}

// Feeds the same three seeds in for both brightnesses, so the differences in tone come from the
// brightness alone.
TEST(AppTheme, GeneratedRolesFollowTheSeeds) {
  auto light = ColorScheme::fromSeeds(brand::navy, brand::orange, brand::teal, Brightness::light);
  auto dark = ColorScheme::fromSeeds(brand::navy, brand::orange, brand::teal, Brightness::dark);
  // Tones of the roles: exact in L*, so readable pairs stay readable.
  EXPECT_NEAR(toneOf(light.primary), 40, 1);
  // Dark mirrors light: primary goes from tone 40 to 80, and text on the surface from 10 to 90.
  EXPECT_NEAR(toneOf(dark.primary), 80, 1);
  EXPECT_NEAR(toneOf(light.onSurface), 10, 1);
  EXPECT_NEAR(toneOf(dark.onSurface), 90, 1);
  EXPECT_NEAR(toneOf(light.error), 40, 1);
  // Every tone of a palette is a real sRGB colour of that tone, even where the hue cannot
  // carry the chroma.
  TonalPalette vivid(30, 150);
  // The ends matter most here: tones 0 and 100 are black and white, which leave no room for any
  // chroma, let alone 150.
  for (double t : {0.0, 10.0, 50.0, 95.0, 100.0}) EXPECT_NEAR(toneOf(vivid.tone(t)), t, 1.0) << t;
}

TEST(ZrAppGradients, FromSchemeAndBlend) {
  const auto* g = AppTheme::light().extension<ZrAppGradients>();
  // Asserts rather than expects, here and on the size, because the lines below dereference the
  // pointer and index up to colour 2.
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->brandGradient.colors.size(), 3u);
  EXPECT_EQ(g->brandGradient.colors[0].argb, 0xFF002A42u);
  // The middle colour lies 55 % of the way from primary to its container. For green that is 0x2A =
  // 42 towards 0xE0 = 224, so 42 + 0.55 * 182, about 142.
  EXPECT_EQ(g->brandGradient.colors[1], Color::lerp(Color(0xFF002A42), Color(0xFFD4E0E8), 0.55));
  EXPECT_EQ(g->brandGradient.colors[2].argb, 0xFFD4E0E8u);
  EXPECT_EQ(g->brandGradient.begin, (GradientAlignment{-1, -1}));
  EXPECT_EQ(g->brandGradient.end, (GradientAlignment{1, 1}));

  // With no container to blend towards, all three colours fall back to the primary, and the list
  // keeps its length of three.
  ColorScheme noContainer;
  noContainer.primary = Color(0xFF123456);
  auto same = ZrAppGradients::fromColorScheme(noContainer);
  EXPECT_EQ(same.brandGradient.colors, std::vector<Color>(3, Color(0xFF123456)));

  struct Other : ThemeExtension {
    std::shared_ptr<const ThemeExtension> lerpWith(const ThemeExtension*, double) const override { return nullptr; }
  } other;
  // Blending with an extension of another type returns the gradient unchanged, even halfway.
  EXPECT_EQ(g->lerp(&other, 0.5), *g);

  // Two colours against three, and another direction. At 1.0 the colours come wholly from the
  // second gradient, so index 2, which it lacks, shows what fills the gap.
  ZrAppGradients two(LinearGradient{{0, -1}, {0, 1}, {Color(0xFF000000), Color(0xFFFFFFFF)}});
  auto mid = g->lerp(&two, 1.0);
  EXPECT_EQ(mid.brandGradient.begin, g->brandGradient.begin);  // keeps its own direction
  EXPECT_EQ(mid.brandGradient.colors[2], Color(0xFF000000));   // the shorter list lends its first colour
}

// The variant replaces surface, accent and outline colours of the theme passed in, while
// primaryColor still comes from that base, as the last check shows.
TEST(AppTheme, DemarrageVariant) {
  auto d = AppTheme::demarrage(AppTheme::light());
  const auto& s = d.colorScheme;
  EXPECT_EQ(s.surface.argb, 0xFF002A42u);
  EXPECT_EQ(s.onSurface.argb, 0xFFFFFFFFu);
  // These text and outline colours are white with reduced opacity, so what shows depends on the
  // navy behind them.
  EXPECT_EQ(s.onSurfaceVariant, Color::white().withOpacity(0.72));
  EXPECT_EQ(s.onSecondary.argb, 0xFF002A42u);
  EXPECT_EQ(s.secondaryContainer.argb, 0xFFFFA765u);
  EXPECT_EQ(s.tertiary.argb, 0xFF1FB814u);
  EXPECT_EQ(s.error.argb, 0xFFE5484Du);
  EXPECT_EQ(s.outline, Color::white().withOpacity(0.14));
  EXPECT_EQ(s.outlineVariant, Color::white().withOpacity(0.08));
  EXPECT_EQ(d.scaffoldBackgroundColor.argb, 0xFF002A42u);
  EXPECT_EQ(d.primaryColor, AppTheme::light().colorScheme.primary);
}

TEST(AppTheme, StylesheetAndBlend) {
  auto css = buildThemeCss(AppTheme::dark());
  EXPECT_NE(css.find("@define-color zr_primary #8BB4CC;"), std::string::npos);
  EXPECT_NE(css.find("@define-color zr_on_primary #002A42;"), std::string::npos);
  // With a selector the rules are confined to that class and carry literal colours such as
  // #002A42, since the sheet defines no names of its own.
  auto scoped = buildThemeCss(AppTheme::demarrage(AppTheme::light()), ".zr-demarrage");
  EXPECT_EQ(scoped.find("@define-color"), std::string::npos);  // named colours stay global
  EXPECT_NE(scoped.find(".zr-demarrage button"), std::string::npos);
  EXPECT_NE(scoped.find("#002A42"), std::string::npos);

  auto half = AppThemeData::lerp(AppTheme::light(), AppTheme::dark(), 0.5);
  EXPECT_EQ(half.colorScheme.primary, Color::lerp(Color(0xFF002A42), Color(0xFF8BB4CC), 0.5));
  // At 1.0 the blend must look the same as the dark theme; the halfway blend after it shows that
  // sameLook can also say no.
  EXPECT_TRUE(AppThemeData::lerp(AppTheme::light(), AppTheme::dark(), 1.0).sameLook(AppTheme::dark()));
  EXPECT_FALSE(half.sameLook(AppTheme::dark()));
}
