// The pure parts of the practice result view, the review chip and the exercise's labels.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/features/listening/presentation/widgets/listening_answer_review_chip.h"
#include "app/features/listening/presentation/widgets/listening_audio_wave_indicator.h"
#include "app/features/listening/presentation/widgets/listening_plus_minus_selector.h"
#include "app/ui/widgets/zr_answer_review_chip.h"
#include "app/ui/widgets/zr_practice_result_view.h"

namespace sorvani::app::testing {
namespace {

using namespace practice_result;

// The date also serves as the id, so it must be copied into id before it is moved into date; the
// other order would leave the id with a moved-from string.
ExerciseAttempt at(std::string date, int score, std::string feedback = "") {
  ExerciseAttempt a;
  a.id = date;
  a.date = std::move(date);
  a.score = score;
  a.feedback = std::move(feedback);
  return a;
}

TEST(PracticeResultRules, ThresholdTitleAndDurations) {
  const auto& de = lookupAppLocalizations("de");
  // The score is held to 0 to 100 before the distance is taken: -5 counts as 0 and lies 60 below
  // the threshold, 130 counts as 100 and lies 40 above. A score equal to the threshold has reached
  // it.
  struct Case {
    int score;
    const char* sentence;
    bool reached;
  } cases[] = {{-5, "60 Punkte unter der Schwelle", false},
               {130, "40 Punkte über der Schwelle", true},
               {60, "genau an der Schwelle", true},
               {59, "1 Punkte unter der Schwelle", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(thresholdSentence(de, c.score, 60), c.sentence) << c.score;
    EXPECT_EQ(reached(c.score, 60), c.reached) << c.score;
  }
  EXPECT_EQ(shownScore(-5), 0);
  EXPECT_EQ(shownScore(130), 100);
  // Seconds stand alone below a minute, are left out on a full minute, and are padded to two
  // digits otherwise: 125 is 2 times 60 plus 5. There is no hour unit, so 3600 stays 60 min.
  struct D {
    int s;
    const char* text;
  } durations[] = {{0, "0s"}, {59, "59s"}, {60, "1 min"}, {125, "2 min 05 s"}, {3600, "60 min"}};
  for (const auto& d : durations) EXPECT_EQ(formatDuration(d.s), d.text) << d.s;
  EXPECT_EQ(attemptMeta(de, 3, 125), "Versuche 3 · 2 min 05 s");
  EXPECT_EQ(attemptMeta(lookupAppLocalizations("fr"), 0, 45), "Essais 0 · 45s");
}

TEST(PracticeResultRules, GridColumnsSparklineAndNearestPoint) {
  // The rows fit one column per full 160 of width, held between one and three: 319 still gives
  // one, 320 two and 480 three.
  struct G {
    double width;
    int columns;
  } grids[] = {{0, 1}, {319, 1}, {320, 2}, {479, 2}, {480, 3}, {2000, 3}};
  for (const auto& g : grids) EXPECT_EQ(gridColumns(g.width), g.columns) << g.width;
  // Y grows downward and 8 is kept free at the top and bottom, so a height of 110 leaves 94 to
  // draw in. A score of 60 lies at 8 + 0.4 × 94 = 45.6.
  EXPECT_DOUBLE_EQ(sparklineY(100, 110), 8);
  EXPECT_DOUBLE_EQ(sparklineY(60, 110), 45.6);
  EXPECT_DOUBLE_EQ(sparklineY(0, 110), 102);
  EXPECT_DOUBLE_EQ(sparklineY(150, 110), 8);  // clamped
  // A single point is centred, as there is no span to divide. With more, the first and last points
  // lie on the edges.
  EXPECT_DOUBLE_EQ(sparklineX(0, 1, 300), 150);
  EXPECT_DOUBLE_EQ(sparklineX(4, 5, 400), 400);
  // Five points over 400 are 100 apart, so 49 still belongs to the first and 50 to the second.
  // Positions outside the width go to the nearest end, and a zero width or a single point gives
  // index 0.
  struct N {
    int count;
    double x, width;
    int index;
  } near[] = {{5, 49, 400, 0}, {5, 50, 400, 1},  {5, 390, 400, 4}, {1, 300, 400, 0},
              {5, 10, 0, 0},   {5, -40, 400, 0}, {5, 900, 400, 4}};
  for (const auto& n : near) EXPECT_EQ(ExerciseProgressStats::nearestIndex(n.count, n.x, n.width), n.index) << n.x;
}

TEST(PracticeResultRules, ProgressLeavesQueuedAttemptsOut) {
  const auto& de = lookupAppLocalizations("de");
  // The attempts are given out of order and must be sorted by date: 40, 55, 50. The latest is then
  // 50 and the change 50 - 55 = -5. The pending attempt has the newest date, so counting it would
  // make the latest score 0.
  auto p = progressOf({at("2025-01-02T10:00:00Z", 55), at("2025-01-01T10:00:00Z", 40), at("2025-01-03T10:00:00Z", 50),
                       at("2025-01-04T10:00:00Z", 0, "pending")});
  ASSERT_EQ(p.points.size(), 3u);
  EXPECT_EQ(p.latest, 50);
  EXPECT_EQ(p.best, 55);
  EXPECT_EQ(p.change, -5);
  EXPECT_EQ(changeLine(de, -5), "-5 zum vorherigen");
  EXPECT_EQ(changeLine(de, 15), "+15 zum vorherigen");
  EXPECT_EQ(changeLine(de, 0), "Gleich wie zuvor");

  std::vector<ExerciseAttempt> twelve;
  for (int i = 0; i < 12; ++i) {
    char d[32];
    std::snprintf(d, sizeof d, "2025-02-%02dT10:00:00Z", i + 1);
    // The oldest attempt scores 99 and the rest 11 to 21. The chart keeps the newest ten, so it
    // starts at i = 2 with score 12, and the 99 can only come from the full list.
    twelve.push_back(at(d, i == 0 ? 99 : 10 + i));
  }
  auto t = progressOf(twelve);
  EXPECT_EQ(t.chart.size(), 10u);
  EXPECT_EQ(t.chart[0].score, 12);  // the third oldest
  EXPECT_EQ(t.best, 99);            // over all twelve

  auto one = progressOf({at("2025-01-01T10:00:00Z", 70)});
  EXPECT_EQ(one.latest, 70);
  // With one attempt there is nothing to compare to, so the change is absent rather than zero,
  // which changeLine would word as the same as before.
  EXPECT_FALSE(one.change.has_value());
  EXPECT_TRUE(progressOf({}).points.empty());
}

TEST(ReviewChip, ContentRules) {
  using T = ReviewChipSegment::Tone;
  // A correct answer gives one segment; a wrong one gives the chosen text followed by the expected
  // one. A blank choice is shown as the dash and treated as wrong even when the flag says correct.
  // With no expected text only the dash remains, although "b" was chosen.
  struct Case {
    bool correct;
    std::string chosen, expected;
    std::vector<ReviewChipSegment> segments;
  } cases[] = {
      {true, "Richtig (+)", "Richtig (+)", {{"Richtig (+)", T::primary, false, true, false}}},
      {false, "b", "c", {{"b", T::error, false, false, true}, {"c", T::primary, true, false, false}}},
      {false, "", "c", {{"—", T::error, false, false, false}, {"c", T::primary, true, false, false}}},
      {false, "b", "", {{"—", T::error, false, false, false}}},
      {true, "", "c", {{"—", T::error, false, false, false}, {"c", T::primary, true, false, false}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reviewChipSegments(c.correct, c.chosen, c.expected, "—"), c.segments) << c.chosen << "/" << c.expected;
  }
  // Listening shows plus/minus answers by their labels and unknown option ids as given.
  EXPECT_EQ(listeningAnswerLabel(std::string("richtig"), "Richtig (+)", "Falsch (–)"), "Richtig (+)");
  EXPECT_EQ(listeningAnswerLabel(std::string("b"), "Richtig (+)", "Falsch (–)"), "b");
  // No answer stays absent, so the caller can tell it from an answer with a label.
  EXPECT_EQ(listeningAnswerLabel(std::nullopt, "Richtig (+)", "Falsch (–)"), std::nullopt);
  // With the question's options, an option id reads as the option the learner chose.
  const std::vector<ListeningAnswerOption> gleise{{"a", "Gleis 2"}, {"b", "Gleis 5"}};
  EXPECT_EQ(listeningAnswerLabel(std::string("b"), "Richtig (+)", "Falsch (–)", gleise), "Gleis 5");
  // The plus sign keeps its label even when the question's own options do not list it.
  EXPECT_EQ(listeningAnswerLabel(std::string("+"), "Richtig (+)", "Falsch (–)", gleise), "Richtig (+)");
  ListeningQuestion pm{"q", "P", {}};
  // Here the plus label comes first, the reverse of defaultListeningPlusMinusOptions. The labels
  // are used only for a question without options of its own.
  auto opts = listeningOptionsForQuestion(pm, "Richtig (+)", "Falsch (–)");
  ASSERT_EQ(opts.size(), 2u);
  EXPECT_EQ(opts[0].label, "Richtig (+)");
  ListeningQuestion abc{"q", "P", {{"a", "A"}, {"b", "B"}, {"c", "C"}}};
  EXPECT_EQ(listeningOptionsForQuestion(abc, "+", "-").size(), 3u);
}

TEST(ListeningExerciseRules, ExamRulesClockAndWave) {
  ListeningExercisePayload none;
  ExerciseType part;
  part.durationMinutes = 0;
  part.playsAllowed = 0;
  // Each value is taken from the payload, then from the part, then from the defaults of 10 minutes
  // and 2 plays. Zero counts as not set at either level, so a part of zeros ends at the defaults.
  auto r = resolveListeningExamRules(none, &part);
  EXPECT_EQ(r.minutes, 10);
  EXPECT_EQ(r.playsAllowed, 2);
  part.durationMinutes = 15;
  part.playsAllowed = 3;
  EXPECT_EQ(resolveListeningExamRules(none, &part).minutes, 15);
  none.durationMinutes = 12;
  none.playsAllowed = 1;
  EXPECT_EQ(resolveListeningExamRules(none, &part).minutes, 12);
  // The part may be null; the payload's values are then enough.
  EXPECT_EQ(resolveListeningExamRules(none, nullptr).playsAllowed, 1);
  EXPECT_EQ(formatListeningCountdown(600), "10:00");
  EXPECT_EQ(formatListeningCountdown(59), "00:59");
  EXPECT_EQ(formatListeningDuration(std::chrono::seconds(75)), "01:15");
  // 3725 seconds are 62 minutes and 5 seconds. The minutes start again at the hour, which leaves
  // 02:05.
  EXPECT_EQ(formatListeningDuration(std::chrono::seconds(3725)), "02:05");
  EXPECT_DOUBLE_EQ(listeningWaveBarHeight(listeningWaveLevel(false, 0.3, 2)), 8.64);
  // With the flag on, the level also depends on the last argument: 2 and 3 differ at the same 0.3.
  EXPECT_NE(listeningWaveLevel(true, 0.3, 2), listeningWaveLevel(true, 0.3, 3));
}

}  // namespace
}  // namespace sorvani::app::testing
