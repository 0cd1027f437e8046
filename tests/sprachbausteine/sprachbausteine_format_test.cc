// The gap-fill content: reader and writer, the body parser, the answer rules, the part
// types, the scoring and the correction rows.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_corrections.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"

using namespace sorvani::app;
using nlohmann::json;

namespace {

using K = LuckentextBodyPieceKind;

// Writes a gap as [id] and text in quotes, so a table row shows where the pieces divide. An empty
// text piece would appear as '', which is how the "-7-" row proves that none is made around a
// marker.
std::string describe(const std::vector<LuckentextBodyPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p.kind == K::gap ? "[" + p.gapId + "]" : "'" + p.text + "'";
  return out;
}

TEST(LuckentextBody, ParserTable) {
  struct Case {
    std::string body, expected;
  };
  // A marker is a hyphen, ASCII digits and a hyphen. Markers do not share a hyphen: in "-3-4-" the
  // second hyphen closes gap 3, so "4-" stays text, while "-12--13-" has hyphens enough for both.
  // The id keeps its digits as written, so "-01-" gives 01 and not 1.
  const std::vector<Case> cases = {
      {"Gestern -1- ich mit meiner Freundin im Café.", "'Gestern '[1]' ich mit meiner Freundin im Café.'"},
      {"", ""},
      {"Kein Marker hier", "'Kein Marker hier'"},
      {"E-Mail und Ost-West", "'E-Mail und Ost-West'"},
      {"- 1 -", "'- 1 -'"},
      {"--1--", "'-'[1]'-'"},
      {"-3-4-", "[3]'4-'"},
      {"a -01- b", "'a '[01]' b'"},
      {"-12--13-", "[12][13]"},
      {"x -\u0663- y", "'x -\u0663- y'"},  // Arabic-Indic three is no digit here
      {"x -\uFF11- y", "'x -\uFF11- y'"},  // nor a full-width one
      {"-7-", "[7]"},
      {"--", "'--'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(describe(parseLuckentextBody(c.body)), c.expected);
  }
}

TEST(LuckentextPayload, ReaderRules) {
  // Numbers and booleans given as ids or content are read as text, a fractional duration loses its
  // fraction (12.9 becomes 12), and the unknown key "extra" is passed over. Gap 2 has both
  // spellings of each answer key to show which one counts.
  auto teil = LuckentextTeil::fromJson(json::parse(
      R"({"durationMinutes":12.9,"gaps":[{"id":7,"options":[{"id":1,"content":true}],"correct_option_id":"a"},
          {"id":"2","correctOptionId":null,"correct_option_id":"b","correctWordId":"w","correct_word_id":"z"}],
          "wordBank":[{"id":"w","content":"Wort"}],"extra":1})"));
  EXPECT_EQ(teil.durationMinutes, 12);
  EXPECT_EQ(teil.gaps[0].id, "7");
  EXPECT_EQ(teil.gaps[0].options[0].id, "1");
  EXPECT_EQ(teil.gaps[0].options[0].content, "true");
  EXPECT_EQ(teil.gaps[0].correctOptionId, "a");
  EXPECT_EQ(teil.gaps[1].correctOptionId, "b");  // camel-case null: the snake-case key
  EXPECT_EQ(teil.gaps[1].correctWordId, "w");
  EXPECT_EQ(LuckentextTeil::fromJson(json::object()).durationMinutes, 0);

  // Written back, only the camel-case keys; every key present.
  auto written = teil.gaps[0].toJson();
  // The dump is compared as text, so it fixes the key order as well. The gap had no word id, and
  // that is written as an empty string and not left out.
  EXPECT_EQ(written.dump(),
            R"({"id":"7","options":[{"id":"1","content":"true"}],"correctOptionId":"a","correctWordId":""})");

  // Each text breaks the shape in one place, such as a missing part, an array for an object, a
  // number for a label or a string for a duration. The leniency shown for ids above does not reach
  // these.
  const std::vector<const char*> bad = {
      R"({"teil1":{}})",
      R"({"teil1":{},"teil2":[]})",
      R"({"teil1":{"label":3},"teil2":{}})",
      R"({"teil1":{"durationMinutes":"5"},"teil2":{}})",
      R"({"teil1":{"gaps":[1]},"teil2":{}})",
      R"({"teil1":{"wordBank":{}},"teil2":{}})",
      R"({"teil1":{"gaps":[{"options":[null]}]},"teil2":{}})",
      R"({"contentRevision":1,"teil1":{},"teil2":{}})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SprachbausteineExercisePayload::fromJson(json::parse(text)), ModelFormatError);
  }

  auto sample = SprachbausteineExercisePayload::tourSample();
  EXPECT_EQ(SprachbausteineExercisePayload::fromJson(json::parse(sample.toJson().dump())), sample);
}

TEST(LuckentextAnswers, CorrectIdsAndTexts) {
  // When a gap has both ids, the word id takes precedence over the option id.
  LuckentextGap both{"1", {}, "a", "w"};
  EXPECT_EQ(both.correctAnswerId(), "w");
  LuckentextGap optionOnly{"1", {{"a", "war"}, {"b", "bin"}}, "a", ""};
  EXPECT_EQ(optionOnly.correctAnswerId(), "a");
  LuckentextGap none{"1", {}, "", ""};
  // A gap without a correct id cannot be answered right. Both its ids are empty, so a bare
  // comparison would accept an empty answer.
  EXPECT_FALSE(isLuckentextGapCorrect(none, std::string()));
  EXPECT_FALSE(isLuckentextGapCorrect(none, std::nullopt));
  EXPECT_TRUE(isLuckentextGapCorrect(optionOnly, std::string("a")));

  std::vector<LuckentextWordBankItem> bank = {{"w1", "feiern"}, {"a", "Bank-a"}};
  LuckentextGap bankGap{"2", {}, "", "w9"};
  auto choices = luckentextChoicesFor(bankGap, bank);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(luckentextCorrectAnswerText(bankGap, choices, bank), "");  // w9 is nowhere
  auto optChoices = luckentextChoicesFor(optionOnly, bank);
  EXPECT_EQ(luckentextSelectedAnswerText(std::string("a"), optChoices, bank), "war");      // choices first
  EXPECT_EQ(luckentextSelectedAnswerText(std::string("w1"), optChoices, bank), "feiern");  // then the bank
  EXPECT_EQ(luckentextSelectedAnswerText(std::string(""), optChoices, bank), std::nullopt);
  EXPECT_EQ(luckentextSelectedAnswerText(std::string("zz"), optChoices, bank), std::nullopt);
}

TEST(LuckentextTypes, LabelsImagesDurationsAndProgress) {
  SprachbausteineExercisePayload p;
  p.teil1.label = " Teil A ";
  p.teil1.durationMinutes = 12;
  p.teil1.imageUrl = " https://cdn.example/x.jpg ";
  p.teil2.label = "  ";
  // The last two arguments are the progress of part 1 and part 2, held to the range 0 to 100: -3
  // becomes 0 and 250 becomes 100.
  auto types = exerciseTypesFromPayload(p, -3, 250);
  EXPECT_EQ(types[0].title, "Teil A");
  EXPECT_EQ(types[0].imagePath, "https://cdn.example/x.jpg");
  EXPECT_EQ(types[0].durationMinutes, 12);
  EXPECT_EQ(types[0].progress, 0);
  EXPECT_EQ(types[1].title, "Teil 2");
  EXPECT_EQ(types[1].imagePath, "assets/images/modules/sprachbausteine_mt1_teil1.jpg");
  EXPECT_EQ(types[1].durationMinutes, 18);
  EXPECT_EQ(types[1].progress, 100);
  EXPECT_EQ(types[1].id, "2");
  ExerciseType blank;
  blank.imagePath = "  ";
  EXPECT_EQ(sprachbausteineExerciseTypesWithModuleImageFallback({blank})[0].imagePath,
            sprachbausteineModuleImageFallback);
}

TEST(SprachbausteineScoring, PercentAndRemarkBands) {
  const auto& de = lookupAppLocalizations("de");
  struct Case {
    int correct, total, percent;
    const char* remark;
  };
  // Percentages are rounded, with halves going up: 3 of 8 is 37.5 and gives 38, 5 of 7 is about
  // 71.4 and gives 71. A total of 0 gives 0 percent and has its own remark. The rows at 71 and 75
  // stand on either side of the step to the "Sehr gute Leistung" band.
  const std::vector<Case> cases = {
      {0, 0, 0, "Für diesen Teil gibt es nichts zu bewerten."},
      {0, 4, 0, "Noch keine richtige Lücke. Lesen Sie den Text erneut."},
      {1, 4, 25, "Noch schwach: prüfen Sie jede Lücke im Kontext."},
      {3, 8, 38, "Guter Fortschritt: achten Sie auf Kollokationen und Wortformen."},
      {5, 8, 63, "Solide Leistung: üben Sie weiter mit verschiedenen Texten."},
      {5, 7, 71, "Solide Leistung: üben Sie weiter mit verschiedenen Texten."},
      {6, 8, 75, "Sehr gute Leistung: Sie wählen passende Wörter."},
      {4, 4, 100, "Volle Punktzahl: alle Lücken sind richtig."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.correct) + "/" + std::to_string(c.total));
    EXPECT_EQ(sprachbausteineScorePercent(c.correct, c.total), c.percent);
    EXPECT_EQ(sprachbausteineSyntheticScoreRemark(de, c.correct, c.total), c.remark);
  }
}

TEST(SprachbausteineSubmission, JsonKeepsItsKeysAndOrder) {
  SprachbausteineSubmitPayload p;
  p.attemptId = "a-1";
  p.exerciseTypeId = "1";
  p.teilId = "1";
  p.scorePercent = 50;
  p.remark = "Solide";
  p.testedAt = "2026-12-14T10:00:00.000Z";
  p.durationSeconds = 300;
  p.answers = {{"1", "a"}};
  p.correctCount = 3;
  p.totalGaps = 6;
  // Comparing the text pins the order of the keys. timed is not set here and is written as false,
  // while the unset revision and model test number leave no key.
  EXPECT_EQ(p.toJson().dump(),
            R"({"id":"a-1","exercise_type_id":"1","teil_id":"1","score_percent":50,"remark":"Solide",)"
            R"("tested_at":"2026-12-14T10:00:00.000Z","duration_seconds":300,"answers":{"1":"a"},)"
            R"("correct_count":3,"total_gaps":6,"timed":false})");
}

TEST(SprachbausteineCorrections, OneRowPerGap) {
  LuckentextTeil teil;
  // Gap 1 has its own options, gaps 2 and 3 draw on the word bank, and gap 4 names a word that is
  // in neither.
  teil.gaps = {
      {"1", {{"a", "war"}, {"b", "bin"}}, "a", ""}, {"2", {}, "", "w1"}, {"3", {}, "", "w2"}, {"4", {}, "", "gone"}};
  teil.wordBank = {{"w1", "feiern"}, {"w2", "eingeladen"}};
  auto rows =
      buildSprachbausteineCorrections({{"1", "b"}, {"2", "w1"}, {"4", "nowhere"}}, lookupAppLocalizations("de"), teil);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].prompt, "Lücke 1");
  EXPECT_EQ(rows[0].userAnswerLabel, "bin");
  EXPECT_EQ(rows[0].expectedAnswerLabel, "war");
  EXPECT_FALSE(rows[0].isCorrect);
  EXPECT_TRUE(rows[1].isCorrect);
  EXPECT_EQ(rows[2].prompt, "Lücke 3");
  EXPECT_EQ(rows[2].userAnswerLabel, "Keine Antwort");
  EXPECT_EQ(rows[2].expectedAnswerLabel, "eingeladen");
  EXPECT_FALSE(rows[2].isCorrect);
  // The answer "nowhere" matches no choice, so it is labelled like a missing answer; the expected
  // word "gone" has no text either and gets the same label.
  EXPECT_EQ(rows[3].userAnswerLabel, "Keine Antwort");
  EXPECT_EQ(rows[3].expectedAnswerLabel, "Keine Antwort");
  EXPECT_EQ(buildSprachbausteineCorrections({}, lookupAppLocalizations("fr"), teil)[2].prompt, "Trou 3");
  EXPECT_EQ(sprachbausteineScoreForTeil(teil, {{"1", "a"}, {"2", "w1"}, {"3", ""}}), 2);
}

// A list that names its gaps again and again (as a hostile server fills an answer): the
// learner answers each gap once, so each makes one row and one point, however long the list
// and its word bank are.
TEST(SprachbausteineCorrections, AGapNamedAgainIsOneRowAndOnePoint) {
  LuckentextTeil teil;
  // Ten thousand gaps with only two ids between them, and five thousand copies of one word.
  for (int i = 0; i < 5000; ++i) {
    teil.gaps.push_back({"1", {{"a", "war"}, {"b", "bin"}}, "a", ""});
    teil.gaps.push_back({"2", {}, "", "w1"});
    teil.wordBank.push_back({"w1", "feiern"});
  }
  auto rows = buildSprachbausteineCorrections({{"1", "a"}, {"2", "w1"}}, lookupAppLocalizations("de"), teil);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].prompt, "Lücke 2");
  EXPECT_TRUE(rows[0].isCorrect && rows[1].isCorrect);
  EXPECT_EQ(sprachbausteineGapCount(teil), 2);
  EXPECT_EQ(sprachbausteineScoreForTeil(teil, {{"1", "a"}}), 1);
}

}  // namespace

#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_image_path.h"

namespace {

TEST(SprachbausteinePage, ServerImagesAreOnlyWebPictures) {
  // In the table, plain http passes only for this address, port included, so the same host on port
  // 9999 gets the fallback.
  const std::string api = "http://127.0.0.1:8787";
  const std::string fallback = sorvani::app::sprachbausteineModuleImageFallback;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://cdn.example/teil1.jpg", "https://cdn.example/teil1.jpg"},
      {" https://cdn.example/a.png ", "https://cdn.example/a.png"},
      {"http://127.0.0.1:8787/img/a.jpg", "http://127.0.0.1:8787/img/a.jpg"},
      {"HTTP://127.0.0.1:8787/img/a.jpg", "HTTP://127.0.0.1:8787/img/a.jpg"},
      {"http://127.0.0.1:9999/a.jpg", fallback},
      {"http://evil.example/a.jpg", fallback},
      {"/etc/passwd", fallback},
      {"../../secret.jpg", fallback},
      {"file:///home/x.jpg", fallback},
      {"assets/images/modules/lesen_mt1_teil1.jpg", fallback},
      {"https://", fallback},
      {"", fallback},
      {fallback, fallback},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(sorvani::app::sprachbausteineSafeImagePath(in, api), out);
  }
}

TEST(SprachbausteinePage, DurationStopsWithTheCountdownElseWallClock) {
  using sorvani::app::sprachbausteineDurationSeconds;
  // With a clock running, the result is what has gone from 18 minutes: 1080 - 780 = 300, whatever
  // the wall clock says. More time left than that would give a negative result, 1080 - 2000 =
  // -920, and is held at 0. Without a clock the wall time counts, cut to whole seconds and capped
  // at one day, 86400.
  EXPECT_EQ(sprachbausteineDurationSeconds(true, true, 780, 5000), 300);  // checked after 300 s
  EXPECT_EQ(sprachbausteineDurationSeconds(true, true, 0, 5000), 1080);
  EXPECT_EQ(sprachbausteineDurationSeconds(true, false, -1, 42.9), 42);  // no clock ran
  EXPECT_EQ(sprachbausteineDurationSeconds(false, false, -1, 90000), 86400);
  EXPECT_EQ(sprachbausteineDurationSeconds(true, true, 2000, 10), 0);
}

}  // namespace
