// The UI kit's pure rules: progress statistics, picture choice and part titles, the brand
// geometry, button widths and the topic reveal's deterministic choices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/foundation/constants/app_assets.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/utils/exercise_progress_stats.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/speaking_topic_pictures.h"
#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_module_card_parts.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_snack_bar_card.h"
#include "app/ui/widgets/zr_numeric_countdown_display.h"
#include "app/foundation/theme/app_theme.h"

using namespace sorvani::app;

namespace {

// Checks the calculations behind the widgets as plain functions, so no window is needed. Attempts
// built here are turned into sorted, clamped points and then into chart points or scores; other
// tests cover titles, picture paths, the geometry of the sign-in screen, button widths, topic
// pictures and notice colours. Expected values are mostly exact numbers, with small tolerances
// where sines or divisions are involved. The one piece of process-wide state touched is the TZ
// variable, which its test puts back.
ExerciseAttempt attempt(int score, std::optional<std::string> date, std::optional<std::string> label = {}) {
  ExerciseAttempt a;
  a.score = score;
  a.date = std::move(date);
  a.dateLabel = std::move(label);
  return a;
}

// ---------------------------------------------------------------------------------------
// Exercise progress statistics

TEST(ProgressStats, PointsAreClampedAndSortedUndatedFirst) {
  // Scores are clamped to 0 to 100 and dates are sorted oldest first: 28 February (60), 1 March
  // (130, so 100), 2 March (70). A date that cannot be read is treated like none, and its attempt
  // is kept, not dropped.
  auto points = ExerciseProgressStats::pointsAscending(
      std::vector<ExerciseAttempt>{attempt(70, "2024-03-02T10:00:00Z"), attempt(130, "2024-03-01T10:00:00Z"),
                                   attempt(-4, std::nullopt), attempt(50, "not a date"), attempt(60, "2024-02-28")});
  ASSERT_EQ(points.size(), 5u);
  auto scores = ExerciseProgressStats::scoresOf(points);
  // The two undated ones (no date, a word) come first in any order: -4 -> 0, and 50.
  EXPECT_EQ(scores[0] + scores[1], 50);
  EXPECT_EQ(std::vector<int>(scores.begin() + 2, scores.end()), (std::vector<int>{60, 100, 70}));  // oldest first
  EXPECT_TRUE(ExerciseProgressStats::pointsAscending(std::vector<ExerciseAttempt>{}).empty());
}

TEST(ProgressStats, ChartKeepsTheLastTen) {
  std::vector<ExerciseAttempt> twelve;
  // Scores 0 to 11 fall on twelve following days. The day is padded to two digits, since
  // "2024-01-1" would not be a valid ISO date. Keeping the newest ten leaves scores 2 to 11.
  for (int i = 0; i < 12; ++i)
    twelve.push_back(
        attempt(i, "2024-01-" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "T00:00:00Z"));
  auto chart = ExerciseProgressStats::chartPoints(ExerciseProgressStats::pointsAscending(twelve));
  ASSERT_EQ(chart.size(), 10u);
  EXPECT_EQ(chart.front().score, 2);
  EXPECT_EQ(chart.back().score, 11);
  EXPECT_TRUE(ExerciseProgressStats::chartPoints({}).empty());
}

TEST(ProgressStats, BestLatestDelta) {
  using S = std::vector<int>;
  // An empty list gives none and not 0, because 0 is a score somebody can really get.
  EXPECT_EQ(ExerciseProgressStats::best(S{}), std::nullopt);
  EXPECT_EQ(ExerciseProgressStats::latest(S{}), std::nullopt);
  EXPECT_EQ(ExerciseProgressStats::delta(S{}), std::nullopt);
  EXPECT_EQ(ExerciseProgressStats::delta(S{70}), std::nullopt);
  // The change is the latest score minus the one before it, 60 - 70 = -10, so it needs at least
  // two scores.
  EXPECT_EQ(ExerciseProgressStats::delta(S{70, 60}), -10);
  EXPECT_EQ(ExerciseProgressStats::best(S{40, 90, 60}), 90);
  EXPECT_EQ(ExerciseProgressStats::latest(S{40, 90, 60}), 60);
}

TEST(ProgressStats, NearestIndex) {
  struct Case {
    int count;
    double x, width;
    int want;
  };
  // Five points across 400 lie 100 apart, so 49 is nearest to index 0 and the halfway mark 50
  // already goes to 1. Positions outside the chart are clamped to its ends. A zero width or a
  // single point gives 0 without dividing by zero. An empty list gives 0 too, so a caller must
  // check the count before indexing.
  for (const auto& c :
       {Case{5, 0, 400, 0}, Case{5, 49, 400, 0}, Case{5, 50, 400, 1}, Case{5, 390, 400, 4}, Case{5, 500, 400, 4},
        Case{5, -20, 400, 0}, Case{1, 300, 400, 0}, Case{5, 100, 0, 0}, Case{0, 10, 400, 0}}) {
    EXPECT_EQ(ExerciseProgressStats::nearestIndex(c.count, c.x, c.width), c.want) << c.count << " " << c.x;
  }
}

TEST(ProgressStats, FormatWhenUsesLocalTimeThenLabelThenRawThenFallback) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TZ", "XXX-1", 1);  // one hour ahead of UTC
  // Makes the C library reread TZ, so that the conversions below use the new zone.
  tzset();
  // With the zone one hour ahead, 23:30 UTC is 00:30 on the next day, so the date has to change
  // along with the time. The following case already carries +01:00 and must not be shifted again.
  EXPECT_EQ(ExerciseProgressStats::formatWhen("2024-03-01T23:30:00Z", std::nullopt, "?"), "02/03/2024 \u00B7 00:30");
  EXPECT_EQ(ExerciseProgressStats::formatWhen("2024-03-01T23:30:00+01:00", std::nullopt, "?"),
            "01/03/2024 \u00B7 23:30");
  // The order of fallbacks when the date cannot be read: the trimmed label, then the trimmed raw
  // text if the label is blank, then the caller's fallback.
  EXPECT_EQ(ExerciseProgressStats::formatWhen("word", std::string("  Gestern "), "?"), "Gestern");
  EXPECT_EQ(ExerciseProgressStats::formatWhen(std::string("  word "), std::string("  "), "?"), "word");
  EXPECT_EQ(ExerciseProgressStats::formatWhen(std::string(" "), std::nullopt, "Unbekanntes Datum"),
            "Unbekanntes Datum");
  EXPECT_EQ(ExerciseProgressStats::formatWhen(std::nullopt, std::nullopt, "Unknown date"), "Unknown date");
  // Later tests in this process see the same environment, so the old zone is restored, or the
  // variable removed if there was none.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// ---------------------------------------------------------------------------------------
// Titles and pictures

TEST(ModuleTitles, PartLabelIsNotRepeated) {
  struct Case {
    const char* label;
    const char* title;
    const char* sep;
    const char* want;
  };
  // A title that already starts with the label, in whatever case, stays as it is if it ends there
  // or goes on with a colon or dash after at most one blank. Two blanks do not match, so that
  // title gets the label in front again. "partie3" equals "Partie 3" once blanks are ignored, and
  // then the label alone is shown. If either text is empty, the other stands without a separator.
  for (const auto& c :
       {Case{"Teil 2", "teil 2", " : ", "teil 2"}, Case{"Teil 2", "Teil 2: Lesen", " : ", "Teil 2: Lesen"},
        Case{"Teil 2", "Teil 2 : Lesen", " : ", "Teil 2 : Lesen"},
        Case{"Teil 2", "Teil 2\u2013Lesen", " : ", "Teil 2\u2013Lesen"},
        Case{"Teil 2", "Teil 2 - Lesen", " : ", "Teil 2 - Lesen"},
        Case{"Teil 2", "Teil 2  : Lesen", " : ", "Teil 2 : Teil 2  : Lesen"},
        Case{"Partie 3", "partie3", " : ", "Partie 3"}, Case{"Teil 1", "Teil 2", " : ", "Teil 1 : Teil 2"},
        Case{"", "Lesen", " : ", "Lesen"}, Case{"Teil 2", "", " : ", "Teil 2"},
        Case{"Teil 2", "Lesen", " : ", "Teil 2 : Lesen"},
        Case{"Teil 1", "Teil 1: Globalverstehen", " : ", "Teil 1: Globalverstehen"},
        Case{"Teil 2", "Lesen", " \u2013 ", "Teil 2 \u2013 Lesen"}}) {
    EXPECT_EQ(modulePartCardTitle(c.label, c.title, c.sep), c.want) << c.label << " | " << c.title;
  }
}

TEST(ModulePictures, PreferredAndFallbackPaths) {
  auto lesen1 = AppAssets::moduleTeilImageMt1("lesen", 1);
  ASSERT_TRUE(lesen1);
  // For a known module part, the bundled picture wins over the exercise's own address. The own
  // path is used when no module is given, trimmed of blanks.
  EXPECT_EQ(resolvePreferredModuleTeilImagePath(std::string("lesen"), 1, "https://x/y.jpg"), lesen1);
  EXPECT_EQ(resolvePreferredModuleTeilImagePath(std::string("lesen"), 0, ""), lesen1);  // part clamped to 1
  EXPECT_EQ(resolvePreferredModuleTeilImagePath(std::nullopt, 1, "  own.jpg "), std::optional<std::string>("own.jpg"));
  EXPECT_EQ(resolvePreferredModuleTeilImagePath(std::string("grammar"), 1, " "), std::nullopt);
  // Thumbnail: no path and no key gives the speaking default picture.
  EXPECT_EQ(resolveModuleImagePath(std::nullopt, std::nullopt, std::nullopt), AppAssets::moduleImage("sprechen"));
  EXPECT_EQ(resolveModuleImageFallbackAsset(std::string("horen"), 2), AppAssets::moduleTeilImageMt1("horen", 2));
  EXPECT_EQ(resolveModuleImageFallbackAsset(std::nullopt, 2), std::nullopt);
  // Here an explicit path wins over the bundled picture, the opposite of
  // resolvePreferredModuleTeilImagePath, so the two functions cannot replace each other.
  EXPECT_EQ(resolveModuleImagePath(std::string("https://x/p.jpg"), std::string("horen"), 2), "https://x/p.jpg");
  // A card: absent path -> the module's default picture, drawn only when the app has it.
  auto grammar = moduleCardImagePath(std::nullopt, "grammar");
  ASSERT_TRUE(grammar);
  // A path being returned does not mean the picture is bundled: grammar has a default path that
  // cannot be drawn. Callers have to ask moduleCardCanDraw before using it.
  EXPECT_FALSE(moduleCardCanDraw(*grammar));
  EXPECT_TRUE(moduleCardCanDraw(*moduleCardImagePath(std::nullopt, "lesen")));
  // An empty path differs from an absent one: absent asks for the module's default picture, empty
  // means no picture.
  EXPECT_EQ(moduleCardImagePath(std::string(), "lesen"), std::nullopt);
  EXPECT_FALSE(moduleCardCanDraw("images/not-ours.jpg"));
}

TEST(ModulePictures, NetworkPaths) {
  EXPECT_TRUE(isNetworkPath("  https://cdn.example/a.jpg"));
  EXPECT_TRUE(isNetworkPath("http://a"));
  EXPECT_FALSE(isNetworkPath("HTTPS://A"));
  EXPECT_FALSE(isNetworkPath("ftp://a"));
  EXPECT_FALSE(isNetworkPath("assets/images/logo.png"));
}

TEST(ModuleCards, ProgressIsClamped) {
  EXPECT_EQ(clampProgressPercent(-5), 0);
  EXPECT_EQ(clampProgressPercent(130), 100);
  EXPECT_EQ(clampProgressPercent(42), 42);
}

// ---------------------------------------------------------------------------------------
// Brand geometry

TEST(BrandMath, FormRectanglesAndSpotlightAlpha) {
  // The form takes the right part of the window: 500 + 600 reaches the edge at 1100. In the narrow
  // layout it starts at 420 of 1000.
  auto wide = authWideFormRect(1100, 700);
  EXPECT_NEAR(wide.x, 500, 1e-9);
  EXPECT_NEAR(wide.width, 600, 1e-9);
  auto narrow = authNarrowFormRect(400, 1000);
  EXPECT_NEAR(narrow.y, 420, 1e-9);
  // A spotlight whose centre lies over the form is dimmed to 62 % of its strength, 0.52 to about
  // 0.32. Outside the form it keeps the full value.
  EXPECT_DOUBLE_EQ(spotlightAlphaForForm({550, 10}, wide, 0.52), 0.52 * 0.62);
  EXPECT_DOUBLE_EQ(spotlightAlphaForForm({100, 10}, wide, 0.52), 0.52);
  EXPECT_DOUBLE_EQ(spotlightAlphaForForm({1100, 10}, wide, 0.52), 0.52);  // right edge is outside
}

// Sampling a full turn for four phases shows that both factors stay within -1 and 1. The spotlight
// centre therefore keeps to 640 ± 584 and 360 ± 304, which is at least 56 from each edge of a 1280
// by 720 window.
TEST(BrandMath, HarmonicFactorsStayInRange) {
  for (int p = 0; p < 4; ++p) {
    for (double t = 0; t < 2 * M_PI; t += 0.01) {
      auto f = authOrbitalHarmonicFactors(t, p);
      ASSERT_LE(std::abs(f.x), 1.0);
      ASSERT_LE(std::abs(f.y), 1.0);
    }
  }
  auto c = authViewportSpotlightCenter(1280, 720, 0);
  auto f = authOrbitalHarmonicFactors(0, 0);
  EXPECT_NEAR(c.x, 640 + f.x * 584, 1e-9);
  EXPECT_NEAR(c.y, 360 + f.y * 304, 1e-9);
}

TEST(BrandMath, PhoneHeroSizes) {
  // A 390-wide phone window: brand block 342, orbs 46, logo about 179.
  EXPECT_DOUBLE_EQ(authBrandBlockWidth(390), 342);
  auto m = orbitalHeroMetrics(342, std::nullopt, 844, 1.0, false);
  EXPECT_DOUBLE_EQ(m.orbDiameter, 46);
  EXPECT_NEAR(m.logoSide, 179, 0.5);
  EXPECT_DOUBLE_EQ(m.orbIconSize, 22);
  // The block width has limits: a tiny window still gives 200 and a huge one stops at 440.
  EXPECT_DOUBLE_EQ(authBrandBlockWidth(100), 200);
  EXPECT_DOUBLE_EQ(authBrandBlockWidth(2000), 440);
}

TEST(BrandMath, OrbsStayInsideAndOutsideTheLogo) {
  for (double W : {120.0, 342.0, 560.0}) {
    auto m = orbitalHeroMetrics(W, 600, 900, W > 400 ? 1.55 : 1.0, W > 400);
    // The logo's square, centred in the hero; the orbs have to circle around it.
    ZrRect keep{W / 2 - m.logoSide / 2, m.height / 2 - m.logoSide / 2, m.logoSide, m.logoSide};
    double r = m.orbDiameter / 2;
    for (int i = 0; i < 4; ++i) {
      for (double t = 0; t < 2 * M_PI; t += 0.05) {
        auto p = authModulePosition(W, m.height, i, keep, m.orbDiameter, t);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        if (W < m.orbDiameter + 20) continue;  // bounds invert: anything finite is fine
        // An orb's centre stays its radius plus 10 away from both sides, so the whole orb remains
        // visible with a small gap. The tiny tolerance allows for rounding.
        ASSERT_GE(p.x, r + 10 - 1e-9);
        ASSERT_LE(p.x, W - 10 - r + 1e-9);
      }
    }
  }
  // A point on the logo's centre goes up, right, down, left by index.
  ZrRect keep{90, 90, 20, 20};
  // The keep-out radius is half the logo's side (10) plus the orb's radius (20), with a hair added
  // so that the two do not touch. The distance below is measured from the logo's centre at (100,
  // 100).
  double R = 10 + 20 + 0.000001;
  // Whatever the angle, a point inside the keep-out circle is pushed out to its rim.
  auto p = authModulePosition(200, 200, 0, keep, 40, 0);
  EXPECT_GE(std::hypot(p.x - 100, p.y - 100), R - 1e-6);
}

TEST(BrandMath, GridLines) {
  EXPECT_EQ(gridLinePositions(100, 22), (std::vector<double>{0, 22, 44, 66, 88}));
  // A line that falls exactly on the end is included: 4 x 22 = 88. A step of 0 gives no lines,
  // since stepping by it would never reach the end.
  EXPECT_EQ(gridLinePositions(88, 22), (std::vector<double>{0, 22, 44, 66, 88}));
  EXPECT_TRUE(gridLinePositions(10, 0).empty());
}

TEST(BrandMath, OrbPulse) {
  // A quarter of the way through the cycle the sine is 1, so the scale is at its peak of 1.07.
  EXPECT_NEAR(orbPulseScale(0.25, 0, false), 1.07, 1e-9);
  EXPECT_NEAR(orbPulseScale(0, 0, true), 1 + 0.055 * std::sin(0), 1e-9);
}

// ---------------------------------------------------------------------------------------
// Buttons and the count-down

TEST(ButtonWidths, ByWindowWidth) {
  // A wide window gives a fifth of its width, 1440 x 0.2 = 288. Narrower ones give 90 %, up to a
  // cap: 300 becomes 270, while 500 would be 450 and is cut to 400, or to 350 for the secondary
  // button. A width passed by the caller replaces the calculation.
  EXPECT_DOUBLE_EQ(zrPrimaryButtonWidth(1440, std::nullopt), 288);
  EXPECT_DOUBLE_EQ(zrPrimaryButtonWidth(500, std::nullopt), 400);
  EXPECT_DOUBLE_EQ(zrPrimaryButtonWidth(300, std::nullopt), 270);
  EXPECT_DOUBLE_EQ(zrSecondaryButtonWidth(500, std::nullopt), 350);
  EXPECT_DOUBLE_EQ(zrSecondaryButtonWidth(1440, std::nullopt), 288);
  EXPECT_DOUBLE_EQ(zrPrimaryButtonWidth(1440, 520.0), 520);
  EXPECT_DOUBLE_EQ(zrPrimaryButtonWidth(800, std::nullopt), 400);  // tablet: 90 %, capped
}

TEST(Countdown, RingFraction) {
  // The fraction is the time left over the total, clamped to 0 to 1, so a count outside the range
  // cannot overdraw the ring.
  EXPECT_DOUBLE_EQ(countdownFraction(3, 3), 1.0);
  EXPECT_NEAR(countdownFraction(2, 3), 2.0 / 3, 1e-12);
  EXPECT_DOUBLE_EQ(countdownFraction(0, 3), 0.0);
  EXPECT_DOUBLE_EQ(countdownFraction(5, 3), 1.0);
  EXPECT_DOUBLE_EQ(countdownFraction(-1, 3), 0.0);
}

// ---------------------------------------------------------------------------------------
// Topic reveal choices

TEST(TopicReveal, StarsAndPicturesAreDeterministic) {
  // The stars depend on the text alone and stay between 1 and 5, even for empty text, so a topic
  // shows the same rating each time.
  for (const char* t : {"Reisen", "Arbeit", "", "spin-3"}) {
    int s = speakingTopicStarsForText(t);
    EXPECT_GE(s, 1);
    EXPECT_LE(s, 5);
    EXPECT_EQ(s, speakingTopicStarsForText(t));
  }
  auto own = AppAssets::sprechenVessaTopicImage("b1-t2-007");
  EXPECT_EQ(speakingTopicFinalPicture(" b1-t2-007 ", "x"), own);
  // This code leads to no picture of its own, so the title decides, just as it does for a blank
  // code. The result must still be one of the bundled pictures.
  auto a = speakingTopicFinalPicture("b1-t2-061", "Reisen");
  auto b = speakingTopicFinalPicture("", "Reisen");
  EXPECT_EQ(a, b);  // chosen by the title
  EXPECT_TRUE(AppAssets::isBundledModuleImage(a));
  EXPECT_EQ(speakingTopicSpinPictures().size(), 60u);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Notices: every kind's text reads on its own fill in both themes (the info kind's orange on
// its light tint was 2:1), and keeps its accent where that already reads.

TEST(SnackBarColors, TheTextOfEveryKindReadsOnItsFillInBothThemes) {
  for (const auto& [theme, scheme] :
       {std::pair{"light", AppTheme::light().colorScheme}, std::pair{"dark", AppTheme::dark().colorScheme}}) {
    for (auto type : {ZrSnackBarType::success, ZrSnackBarType::error, ZrSnackBarType::warning, ZrSnackBarType::info}) {
      SCOPED_TRACE(std::string(theme) + " kind " + std::to_string(static_cast<int>(type)));
      // The text colour may differ from the accent: the accent is kept where it reaches a contrast
      // of 4.5 on the fill, the WCAG AA minimum for normal text, and is adjusted elsewhere.
      const Color fill = ZrSnackBarCard::fillOf(type, scheme), text = ZrSnackBarCard::textOf(type, scheme);
      const Color accent = ZrSnackBarCard::accentOf(type, scheme).color;
      EXPECT_GE(zrContrast(text, fill), 4.5);
      if (zrContrast(accent, fill) >= 4.5) {
        EXPECT_EQ(text, accent);
      }
    }
  }
}

TEST(SnackBarColors, ReadableColoursMoveOnlyAsFarAsNeeded) {
  const Color orange(0xFFFF8A3D), tint(0xFFF6ECE7), night(0xFF1B1F2A);
  EXPECT_NEAR(zrContrast(orange, tint), 2.0, 0.1);
  // Black on white is the largest contrast the WCAG formula can give, (1 + 0.05) / (0 + 0.05) =
  // 21, which checks the scale that the other limits rely on.
  EXPECT_NEAR(zrContrast(Color::black(), Color::white()), 21.0, 0.01);
  // The orange starts near 2:1 on the light tint. The result must reach 4.5 yet stay below 6,
  // which rules out simply jumping to black.
  const Color onTint = zrReadableOn(orange, tint);
  EXPECT_GE(zrContrast(onTint, tint), 4.5);
  EXPECT_LT(zrContrast(onTint, tint), 6.0);                                   // darkened, still an orange-brown
  EXPECT_GT(onTint.red(), onTint.blue());                                     // the hue stays warm
  EXPECT_GE(zrContrast(zrReadableOn(Color(0xFF0D1B4A), night), night), 4.5);  // lightened on dark
  // A colour that already reads well enough comes back unchanged.
  EXPECT_EQ(zrReadableOn(Color::black(), tint), Color::black());
}
