// Rules of the result view and the brief panel, in English and German.

#include <gtest/gtest.h>

#include "app/core/localization/locale_provider.h"
#include "app/core/session/app_container.h"
#include "app/core/localization/app_localizations.h"
#include "app/core/extensions/context_ext.h"
#include "app/core/localization/locale_provider.h"
#include "app/core/session/app_container.h"
#include "app/features/writing/presentation/writing_pages.h"
#include "app/features/writing/presentation/writing_panels.h"
#include "app/features/writing/presentation/writing_result_view.h"

using namespace sorvani::app;
using namespace sorvani::app::writing_result;

namespace {

const AppLocalizations& en() { return lookupAppLocalizations("en"); }
const AppLocalizations& de() { return lookupAppLocalizations("de"); }

TEST(WritingResultRules, ThresholdAndStatusTable) {
  struct Case {
    std::optional<int> score;
    int shown;
    const char* en;
    bool acquired;
  };
  const Case cases[] = {
      {60, 60, "right at the threshold", true},          {59, 59, "1 points below the threshold", false},
      {61, 61, "1 points above the threshold", true},    {0, 0, "60 points below the threshold", false},
      {100, 100, "40 points above the threshold", true}, {130, 100, "40 points above the threshold", true},
      {-5, 0, "60 points below the threshold", false},   {std::nullopt, 0, "60 points below the threshold", false},
  };
  for (const auto& c : cases) {
    int s = clampedScore(c.score);
    EXPECT_EQ(s, c.shown);
    EXPECT_EQ(thresholdText(en(), s, 60), c.en);
    EXPECT_EQ(acquired(s, 60), c.acquired);
  }
  EXPECT_EQ(thresholdText(de(), 55, 60), "5 Punkte unter der Schwelle");
}

TEST(WritingResultRules, DurationsFactsAndAttemptLine) {
  const std::pair<int, const char*> durations[] = {{0, "0s"},      {45, "45s"},         {60, "1 min"},
                                                   {120, "2 min"}, {125, "2 min 05 s"}, {601, "10 min 01 s"}};
  for (auto [s, want] : durations) EXPECT_EQ(formatDuration(s), want);

  WritingCorrectionResult r;
  r.score = 72;
  auto facts = factCards(en(), r, 3);
  EXPECT_EQ(facts, (std::vector<Fact>{{"SCORE", "72 %"}, {"ATTEMPTS", "3"}}));  // no time, no points
  r.durationSeconds = 125;
  r.pointsAddressed = 7;  // shown as it is
  facts = factCards(de(), r, 0);
  EXPECT_EQ(facts,
            (std::vector<Fact>{
                {"PUNKTZAHL", "72 %"}, {"ZEIT", "2 min 05 s"}, {"VERSUCHE", "0"}, {"BEARBEITETE PUNKTE", "7/5"}}));
  EXPECT_EQ(attemptLine(en(), 2, std::nullopt), "Attempts 2 · 0s");
  const std::pair<double, int> widths[] = {{0, 1}, {159, 1}, {320, 2}, {480, 3}, {2000, 3}};
  for (auto [w, cols] : widths) EXPECT_EQ(factColumns(w), cols) << w;
  EXPECT_EQ(changeLine(en(), 0), "Same as previous");
  EXPECT_EQ(changeLine(en(), 5), "+5 vs previous");
  EXPECT_EQ(changeLine(en(), -3), "-3 vs previous");
}

TEST(WritingResultRules, TrackChangesEscapeAndMarkEachPart) {
  std::vector<WritingCorrectionDiffPart> diff{
      {WritingDiffOp::equal, "a <b> & "}, {WritingDiffOp::delete_, "ein"}, {WritingDiffOp::insert, "einen"}};
  auto m = trackChangesMarkup(diff, "#111111", "#222222", "#333333");
  EXPECT_NE(m.find("a &lt;b&gt; &amp; "), std::string::npos) << m;
  EXPECT_NE(m.find("strikethrough=\"true\">ein<"), std::string::npos) << m;
  EXPECT_NE(m.find(">[einen]<"), std::string::npos) << m;
  EXPECT_EQ(m.find("[ein]"), std::string::npos);
}

TEST(WritingBriefRules, LinesByContent) {
  using K = WritingBriefLine::Kind;
  WritingExamBriefPanelProps p;
  p.fallbackPrompt = " Prompt ";
  p.payload.intro = "   ";
  // Blank intro: neither intro nor fallback (the intro is not empty).
  EXPECT_TRUE(writingBriefLines(p).empty());
  p.payload.intro = "";
  EXPECT_EQ(writingBriefLines(p), (std::vector<WritingBriefLine>{{K::fallback, "Prompt"}}));

  p.payload.stimulus = WritingStimulus{" H ", "", {" f1"}, "", WritingStimulusContact{"", {"  line"}}};
  EXPECT_EQ(writingBriefLines(p),
            (std::vector<WritingBriefLine>{
                {K::letterHeading, "H"}, {K::letterFeature, "•  f1"}, {K::contactLine, "  line"}}));

  p.payload.stimulus.reset();
  p.payload.bulletPoints = {"A", "B"};
  p.bulletOrder = std::vector<std::string>{"B", "A"};
  p.checklistItems = std::vector<std::string>{"Betreff"};
  EXPECT_EQ(writingBriefLines(p),
            (std::vector<WritingBriefLine>{{K::point, "1. B"}, {K::point, "2. A"}, {K::check, "✓ Betreff"}}));
  p.bulletOrder = std::vector<std::string>{};  // an empty plan shows no points
  p.checklistItems.reset();
  EXPECT_TRUE(writingBriefLines(p).empty());
}

TEST(WritingExerciseTitle, PartTitles) {
  appContainer().read(localeProvider.notifier()).changeLocale({"en"});
  const std::pair<const char*, const char*> cases[] = {
      {"1", "E-Mail"}, {"2", "Beitrag"}, {"3", "Part 3"}, {"x", "Part 0"}, {"", "Part 0"}};
  for (auto [part, want] : cases) EXPECT_EQ(writingTeilAppBarTitle(part), want) << part;
  appContainer().read(localeProvider.notifier()).changeLocale({"de"});
  EXPECT_EQ(writingTeilAppBarTitle("3"), "Teil 3");
}

}  // namespace
