// The reading payload reader and writer, the part types, the display helpers, the scoring
// and the correction rows.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/features/reading/domain/reading_corrections.h"
#include "app/features/reading/data/reading_repository.h"
#include "app/features/reading/domain/reading_exercise_payload.h"
#include "app/features/reading/reading_feature.h"

using namespace sorvani::app;
using nlohmann::json;

namespace {

// Works in two stages: json::parse fails on broken JSON with its own exception, and only then does
// the payload reader judge the structure. Texts meant to trigger ModelFormatError must therefore
// be valid JSON.
ReadingExercisePayload parse(const char* text) { return parseReadingExercisePayload(json::parse(text)); }

// Both steps are checked: at() throws for a missing part and std::get for a part of another kind,
// so a wrong assumption fails the test. The result refers into `p`, which must outlive it.
template <class S>
const S& slotAs(const ReadingExercisePayload& p, std::size_t i) {
  return std::get<S>(p.teile.at(i));
}

// Pins how a part gets its id and kind. The id is searched in `id`, `teilId`, `teil_id`, then
// falls back to the position counted from 1. A `questions` or `situations` key decides the kind
// before the `kind` text does. The fixed form teil1 to teil3 is read only when `teile` is empty or
// not a list.
TEST(ReadingPayloadReader, SlotKindsIdsAndFallbacks) {
  struct Case {
    const char* name;
    const char* json;
    // The index is the position in the slot variant, so reordering its alternatives breaks this
    // table.
    std::vector<std::pair<std::string, int>> expected;  // id, kind index (0 title, 1 e-mail, 2 situations)
  };
  // As an example, in [null, situation] the null yields no part but takes position 1, so the
  // remaining part gets the id "2". An empty `id` stops the search and gives the position, while a
  // null one lets `teilId` have its turn.
  const std::vector<Case> cases = {
      {"numeric id, MCQ kind in capitals", R"({"teile":[{"id":7,"kind":" MCQ ","questions":[]}]})", {{"7", 1}}},
      {"a whole float id keeps its .0", R"({"teile":[{"id":7.0}]})", {{"7.0", 0}}},
      {"an id past 64 bits is read as a float and kept as written by the reader",
       R"({"teile":[{"id":66666666666666666666666666666666666666662}]})",
       {{"6.666666666666667e+40", 0}}},
      {"a skipped element still counts as a position", R"({"teile":[null,{"kind":"situation"}]})", {{"2", 2}}},
      {"teilId before teil_id", R"({"teile":[{"teil_id":"","teilId":"b"}]})", {{"b", 0}}},
      {"an empty id ends the search", R"({"teile":[{"id":"","teilId":"x"}]})", {{"1", 0}}},
      {"an id of spaces is kept", R"({"teile":[{"id":"  "}]})", {{"  ", 0}}},
      {"null id falls through to teilId", R"({"teile":[{"id":null,"teilId":3}]})", {{"3", 0}}},
      {"situations key outranks a text-title kind", R"({"teile":[{"kind":"textTitle","situations":[]}]})", {{"1", 2}}},
      {"questions present with null outranks a situation kind",
       R"({"teile":[{"kind":"situation","questions":null}]})",
       {{"1", 1}}},
      {"situations key present with null", R"({"teile":[{"situations":null}]})", {{"1", 2}}},
      {"empty list falls back to the fixed form; a text teil3 is skipped",
       R"({"teile":[],"teil2":{"questions":[]},"teil3":"x"})",
       {{"2", 1}}},
      {"fixed form in order", R"({"teil3":{},"teil1":{},"teil2":{}})", {{"1", 0}, {"2", 1}, {"3", 2}}},
      {"a list of only a text gives no parts; the copies are ignored", R"({"teile":["x"],"teil1":{}})", {}},
      {"teile that is not a list reads the fixed form", R"({"teile":{"a":1},"teil1":{}})", {{"1", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = parse(c.json);
    // Stops here on a wrong count, because the loop below indexes both lists together.
    ASSERT_EQ(p.teile.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(readingSlotId(p.teile[i]), c.expected[i].first);
      EXPECT_EQ(static_cast<int>(p.teile[i].index()), c.expected[i].second);
    }
  }
}

// One value of the wrong JSON kind, at whatever depth, rejects the whole payload instead of
// dropping the part that holds it.
TEST(ReadingPayloadReader, WrongKindsFailTheWholeRead) {
  // The entries go from the top level through parts, texts and answer keys down to a question's
  // option, then the fixed form and a root that is no object. A null inside `correctMatches`
  // fails, although a null part id is tolerated.
  const std::vector<const char*> bad = {
      R"({"contentRevision":3})",
      R"({"teile":[{"kind":5}]})",
      R"({"teile":[{"label":["x"]}]})",
      R"({"teile":[{"texts":{}}]})",
      R"({"teile":[{"texts":[1]}]})",
      R"({"teile":[{"correctMatches":3}]})",
      R"({"teile":[{"correctMatches":{"1":null}}]})",
      R"({"teile":[{"correctMatches":{"1":2}}]})",
      R"({"teile":[{"questions":[{"options":[{"id":1}]}]}]})",
      R"({"teil1":{"titles":"A"}})",
      R"([])",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse(text), ModelFormatError);
  }
  // Missing keys never fail.
  auto p = parse(R"({"teile":[{"id":"1"}]})");
  // An absent key gives an empty value, unlike a present key of the wrong kind.
  EXPECT_TRUE(slotAs<ReadingTeilSlotTextTitle>(p, 0).data.correctMatches.empty());
  EXPECT_EQ(p.contentRevision, "");
}

// One part of each kind, shared by the writer, type and correction tests, so a changed value here
// affects all of them. The odd values are deliberate inputs for the fallbacks: an empty body, an
// empty label, a padded label, an announcement without a title, and a third part whose id "A"
// differs from its position.
ReadingExercisePayload fullPayload() {
  return parse(R"({"contentRevision":"r1","issuedAt":"2026-01-01T00:00:00Z","teile":[
    {"id":"1","kind":"textTitle","label":"Teil 1","instruction":"Ordnen Sie zu.",
     "texts":[{"id":"1","von":"A","an":"B","body":"Text eins","content":"c"},{"id":"2","body":"","content":"Text zwei"}],
     "titles":[{"id":"A","content":"Erste"},{"id":"B","content":"Zweite"}],"correctMatches":{"1":"A","2":"B"}},
    {"id":"2","kind":"emailMcq","label":"","instruction":"Lesen Sie.","cautionNote":"Achtung","sender":"S","receiver":"R",
     "date":"","subject":"Betreff","content":"Hallo","quotedThread":"Alt",
     "questions":[{"id":"q1","content":"Frage?","options":[{"id":"a","content":"Ja"},{"id":"b","content":"Nein"}],"correctOptionId":"a"}]},
    {"id":"A","kind":"situationAnnouncement","label":"  Teil 3 ","instruction":"Welche Anzeige?",
     "situations":[{"id":"1","content":"Sie suchen einen Kurs."}],
     "announcements":[{"id":"x","title":"","content":"Kurs"}],"correctMatches":{"1":"x"}}]})");
}

TEST(ReadingPayloadWriter, RoundTripKeyOrderAndFixedCopies) {
  auto p = fullPayload();
  auto written = serializeReadingExercisePayload(p);
  // Goes through text and back. The extra copies teil1 and teil2 must not add parts, since the
  // reader prefers a non-empty list.
  EXPECT_EQ(parseReadingExercisePayload(json::parse(written.dump())), p);

  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  // The copies follow the list and exist only for parts whose id matches: "1" and "2" here.
  EXPECT_EQ(keys, (std::vector<std::string>{"contentRevision", "issuedAt", "teile", "teil1", "teil2"}));
  std::vector<std::string> slotKeys;
  for (auto it = written["teile"][1].begin(); it != written["teile"][1].end(); ++it) slotKeys.push_back(it.key());
  // `label` and `date` are empty in this part, yet their keys are still written.
  EXPECT_EQ(slotKeys,
            (std::vector<std::string>{"id", "kind", "label", "instruction", "cautionNote", "sender", "receiver", "date",
                                      "subject", "content", "quotedThread", "questions"}));
  EXPECT_EQ(written["teile"][2]["kind"], "situationAnnouncement");
  EXPECT_FALSE(written.contains("teil3"));  // its id is "A"

  // A text-title slot with another id writes no copy; a later qualifying slot replaces the copy.
  ReadingExercisePayload q;
  q.teile.emplace_back(ReadingTeilSlotTextTitle{"A", {}});
  // Two e-mail parts with the same id "2" compete for the single teil2 copy.
  ReadingTeil2 first, second;
  first.label = "first";
  second.label = "second";
  q.teile.emplace_back(ReadingTeilSlotEmailMcq{"2", first});
  q.teile.emplace_back(ReadingTeilSlotEmailMcq{"2", second});
  auto w = serializeReadingExercisePayload(q);
  EXPECT_FALSE(w.contains("teil1"));
  EXPECT_EQ(w["teil2"]["label"], "second");
  // The list keeps both e-mail parts, so nothing is lost although the copy holds only the second.
  EXPECT_EQ(parseReadingExercisePayload(json::parse(w.dump())), q);
}

// This form differs from the request body: it has `duration_seconds` where submitBody() writes
// `durationSeconds`, and it also carries the counts and `timed`. The dumped text is compared
// because that fixes the key order too.
TEST(ReadingSubmission, JsonKeepsItsKeysAndOrder) {
  ReadingLesenSubmitPayload p;
  p.id = "a-1";
  p.exerciseTypeId = "2";
  p.teilId = "2";
  p.scorePercent = 50;
  p.remark = "Solide";
  p.testedAt = "2026-12-14T10:00:00.000Z";
  p.durationSeconds = 95;
  p.answers = {{"q1", "a"}};
  p.correctCount = 1;
  p.totalQuestions = 2;
  p.timed = true;
  EXPECT_EQ(p.toJson().dump(),
            R"({"id":"a-1","exercise_type_id":"2","teil_id":"2","score_percent":50,"remark":"Solide",)"
            R"("tested_at":"2026-12-14T10:00:00.000Z","duration_seconds":95,"answers":{"q1":"a"},)"
            R"("correct_count":1,"total_questions":2,"timed":true})");
}

TEST(ReadingPayload, DisplayHelpersLookupAndTypes) {
  // A body of spaces counts as blank and gives way to the content; a body with a word in it is
  // returned with its spaces untouched.
  ReadingTextItem spaces{"1", "", "", "   ", "Inhalt"};
  EXPECT_EQ(spaces.displayBody(), "Inhalt");
  ReadingTextItem padded{"1", "", "", "  Wort  ", "Inhalt"};
  EXPECT_EQ(padded.displayBody(), "  Wort  ");

  ReadingTeil2 mail;
  mail.content = "  ";
  mail.quotedThread = " Alt ";
  // Unlike the text body, the e-mail body is trimmed. A blank half is left out together with the
  // empty line that would separate the two.
  EXPECT_EQ(mail.displayEmailBody(), "Alt");
  mail.content = " Neu ";
  EXPECT_EQ(mail.displayEmailBody(), "Neu\n\nAlt");

  // With duplicate ids the first part wins. Ids are compared as text, so "01" does not find "1",
  // and a miss gives a null pointer.
  auto p = parse(R"({"teile":[{"id":"1","label":"first"},{"id":"1","label":"second"}]})");
  EXPECT_EQ(readingSlotLabel(*p.slotById("1")), "first");
  EXPECT_EQ(p.slotById("01"), nullptr);

  // Progress is looked up by part id and held within 0 to 100: -4 becomes 0, 130 becomes 100, and
  // part "2", which has no entry, gets 0.
  auto types = exerciseTypesFromPayload(fullPayload(), {{"1", -4}, {"A", 130}});
  ASSERT_EQ(types.size(), 3u);
  // An empty label is replaced by a numbered one; the third part's padded label comes out without
  // its spaces.
  EXPECT_EQ(types[1].title, "Teil 2");
  EXPECT_EQ(types[2].title, "Teil 3");
  EXPECT_EQ(types[0].progress, 0);
  EXPECT_EQ(types[1].progress, 0);
  EXPECT_EQ(types[2].progress, 100);
  EXPECT_EQ(types[0].durationMinutes, 15);
  EXPECT_EQ(types[1].durationMinutes, 15);
  EXPECT_EQ(types[2].durationMinutes, 20);
  // The number cannot come from the id, which is "A" for this part.
  EXPECT_EQ(types[2].part, 3);
  EXPECT_EQ(types[0].imagePath, "assets/images/modules/lesen_mt1_teil1.jpg");
}

// Percent and remark are checked from the same counts. A total of 0 is a case of its own: it gives
// 0 percent without a division and a different remark from 0 right out of 5.
TEST(ReadingScoring, PercentAndRemarkBands) {
  const auto& de = lookupAppLocalizations("de");
  struct Case {
    int correct, total, percent;
    const char* remark;
  };
  // For example, 1 of 6 is 16.67 and rounds to 17. The rows cover each remark once, from nothing
  // to score up to full marks.
  const std::vector<Case> cases = {
      {0, 0, 0, "Für diesen Teil gibt es nichts zu bewerten."},
      {0, 5, 0, "Noch keine richtige Antwort. Lesen Sie den Text erneut und versuchen Sie es noch einmal."},
      {1, 6, 17,
       "Noch ein schwaches Ergebnis: nehmen Sie sich Zeit, jede Aussage der passenden Überschrift oder Anzeige "
       "zuzuordnen."},
      {2, 5, 40, "Guter Fortschritt: achten Sie stärker auf Details und Zeitmanagement."},
      {3, 5, 60, "Solide Leistung: bleiben Sie dran und variieren Sie die Texte."},
      {4, 5, 80, "Sehr gute Leistung: Sie erfassen die wesentlichen Punkte gut."},
      {5, 5, 100, "Volle Punktzahl bei diesem Versuch: alle erwarteten Antworten sind richtig."},
      {1, 8, 13, nullptr},  // 12.5 rounds half away from zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.correct) + "/" + std::to_string(c.total));
    EXPECT_EQ(readingScorePercent(c.correct, c.total), c.percent);
    // A null remark marks a row that is there for its rounding only.
    if (c.remark) {
      EXPECT_EQ(lesenSyntheticScoreRemark(de, c.correct, c.total), c.remark);
    }
  }
  EXPECT_EQ(lesenSyntheticScoreRemark(lookupAppLocalizations("en"), 0, 0), "Nothing to score for this part.");

  // A text without a key entry counts in the total and is never correct.
  auto p =
      parse(R"({"teile":[{"id":"1","texts":[{"id":"1"},{"id":"2"},{"id":"3"}],"correctMatches":{"1":"A","2":"B"}}]})");
  // Text 1 matches its key, text 2 has "C" where "B" is expected, and text 3 has no key: 1 right
  // out of 3.
  auto s = scoreReadingSlot(p.teile[0], {{"1", "A"}, {"2", "C"}, {"3", "A"}});
  EXPECT_EQ(s.correct, 1);
  EXPECT_EQ(s.total, 3);
}

// Each kind of part takes its prompts and labels from different fields, but the rows come out in
// one form: prompt, given answer, expected answer and verdict.
TEST(ReadingCorrections, RowsOfTheThreeKinds) {
  const auto& de = lookupAppLocalizations("de");
  auto p = fullPayload();
  // An unknown part id gives no rows rather than an error.
  EXPECT_TRUE(buildReadingCorrections({}, de, p, "9").empty());

  auto t1 = buildReadingCorrections({{"1", "A"}, {"2", "Z"}}, de, p, "1");
  ASSERT_EQ(t1.size(), 2u);
  // The body is preferred; this text's content, "c", is not used.
  EXPECT_EQ(t1[0].prompt, "Text eins");
  EXPECT_EQ(t1[0].userAnswerLabel, "Erste");
  EXPECT_TRUE(t1[0].isCorrect);
  EXPECT_EQ(t1[1].prompt, "Text zwei");   // blank body: the content
  EXPECT_EQ(t1[1].userAnswerLabel, "Z");  // an unknown id is shown as itself
  EXPECT_EQ(t1[1].expectedAnswerLabel, "Zweite");
  EXPECT_FALSE(t1[1].isCorrect);

  // An empty answer is treated like a missing one and shown with the localized text.
  auto t2 = buildReadingCorrections({{"q1", ""}}, de, p, "2");
  ASSERT_EQ(t2.size(), 1u);
  EXPECT_EQ(t2[0].prompt, "Frage?");
  EXPECT_EQ(t2[0].userAnswerLabel, "Keine Antwort");
  EXPECT_EQ(t2[0].expectedAnswerLabel, "Ja");
  EXPECT_FALSE(t2[0].isCorrect);

  // The part is found by its id "A", not by its position.
  auto t3 = buildReadingCorrections({{"1", "x"}}, lookupAppLocalizations("fr"), p, "A");
  ASSERT_EQ(t3.size(), 1u);
  EXPECT_EQ(t3[0].userAnswerLabel, "x");  // an announcement without a title: its id
  // The verdict rests on the ids, so a missing title does not affect it.
  EXPECT_TRUE(t3[0].isCorrect);

  // Blank prompts and missing keys.
  auto blank = parse(R"({"teile":[{"id":"1","texts":[{"id":"a"},{"id":"b"},{"id":"c","body":" ","content":"  "}]}]})");
  auto rows = buildReadingCorrections({}, lookupAppLocalizations("en"), blank, "1");
  // Neither an answer nor a key exists here. Both labels read the same, but two missing values
  // must not count as a match.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].prompt, "Item 3");
  EXPECT_EQ(rows[2].userAnswerLabel, "No answer");
  EXPECT_EQ(rows[2].expectedAnswerLabel, "No answer");
  EXPECT_FALSE(rows[2].isCorrect);
  EXPECT_EQ(buildReadingCorrections({}, de, blank, "1")[0].prompt, "Element 1");
}

// The limit counts UTF-16 units, not bytes or characters, and the ellipsis comes on top of the 80.
TEST(ReadingCorrections, PromptsAreCutAtEightyUtf16Units) {
  const std::string eighty(80, 'a');
  EXPECT_EQ(readingShortenPrompt(eighty), eighty);
  EXPECT_EQ(readingShortenPrompt(std::string(100, 'b')), std::string(80, 'b') + "\u2026");
  // 79 ASCII letters and an emoji (two UTF-16 units): the pair is not split.
  const std::string emoji = "\U0001F600";
  // 79 + 2 + 1 makes 82 units. A cut at 80 would fall inside the emoji, so the whole emoji goes
  // and 79 letters remain.
  EXPECT_EQ(readingShortenPrompt(std::string(79, 'c') + emoji + "d"), std::string(79, 'c') + "\u2026");
  // Here 78 + 2 is exactly 80, so the emoji stays and only the "d" is cut.
  EXPECT_EQ(readingShortenPrompt(std::string(78, 'c') + emoji + "d"), std::string(78, 'c') + emoji + "\u2026");
  // Umlauts are one unit each even though they take two bytes.
  std::string umlauts;
  for (int i = 0; i < 80; ++i) umlauts += "ä";
  // 80 units but 160 bytes in UTF-8: a limit counted in bytes would have shortened this text.
  EXPECT_EQ(readingShortenPrompt(umlauts), umlauts);

  // A 100-character situation is cut; a 200-character question is shown whole.
  std::string situation(100, 's'), question(200, 'q');
  // Neither part names a kind; the `situations` and `questions` keys decide it.
  auto p = parseReadingExercisePayload(json{{"teile",
                                             {{{"id", "3"}, {"situations", {{{"id", "1"}, {"content", situation}}}}},
                                              {{"id", "2"}, {"questions", {{{"id", "q"}, {"content", question}}}}}}}});
  const auto& de = lookupAppLocalizations("de");
  EXPECT_EQ(buildReadingCorrections({}, de, p, "3")[0].prompt, std::string(80, 's') + "\u2026");
  EXPECT_EQ(buildReadingCorrections({}, de, p, "2")[0].prompt, question);
}

// The writer has a fixed key order, while the reader accepts values of the wrong kind, unlike the
// payload reader, which rejects them.
TEST(CorrectionItemJson, TolerantReaderAndWriter) {
  ReadingCorrectionItem item;
  item.prompt = "P";
  item.userAnswerLabel = "U";
  item.expectedAnswerLabel = "E";
  item.isCorrect = true;
  auto back = ReadingCorrectionItem::fromJson(json::parse(item.toJson().dump()));
  EXPECT_EQ(back.prompt, "P");
  EXPECT_EQ(back.userAnswerLabel, "U");
  EXPECT_EQ(back.expectedAnswerLabel, "E");
  EXPECT_TRUE(back.isCorrect);
  EXPECT_EQ(item.toJson().dump(), R"({"prompt":"P","userAnswerLabel":"U","expectedAnswerLabel":"E","isCorrect":true})");

  // A number becomes its text, null becomes empty, and only a real JSON true counts as correct:
  // the text "true" does not, nor does the number 1 in the sibling type below.
  auto odd = ReadingCorrectionItem::fromJson(json::parse(R"({"isCorrect":"true","prompt":5,"userAnswerLabel":null})"));
  EXPECT_FALSE(odd.isCorrect);
  EXPECT_EQ(odd.prompt, "5");
  EXPECT_EQ(odd.userAnswerLabel, "");
  EXPECT_FALSE(SprachbausteineCorrectionItem::fromJson(json::parse(R"({"isCorrect":1})")).isCorrect);
}

}  // namespace

#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/reading/presentation/reading_teil_layout.h"

namespace {

TEST(ReadingLabels, LettersLinksAndInstruction) {
  using namespace sorvani::app;
  EXPECT_EQ(readingLesenLetterLabel(0), "A");
  EXPECT_EQ(readingLesenLetterLabel(25), "Z");
  // The letters end at index 25; from there on the label is the position counted from 1.
  EXPECT_EQ(readingLesenLetterLabel(26), "27");
  // The id "x" occurs twice on purpose, to show which row gives the letter.
  std::vector<ReadingTitleItem> titles = {{"x", "a"}, {"y", "b"}, {"x", "c"}};
  EXPECT_EQ(readingLesenTeil1TitleIdToLetter(titles, "x"), "A");
  // An id that is not in the list is returned as it is.
  EXPECT_EQ(readingLesenTeil1TitleIdToLetter(titles, "zz"), "zz");
  EXPECT_EQ(readingLesenTeil1TitleRowLabel(titles, titles[2]), "A");  // the first with that id
  // A blank instruction is replaced by the part's label, and whichever text is used is trimmed.
  EXPECT_EQ(readingLesenDisplayInstruction("   ", " Teil 1 "), "Teil 1");
  EXPECT_EQ(readingLesenDisplayInstruction(" Lesen Sie. ", "Teil 1"), "Lesen Sie.");

  // Maps each left item to the right item chosen for it. One right item may serve several left
  // ones, so the links of "B" are a list, in key order.
  ReadingAnswerMap answers = {{"1", "B"}, {"2", "B"}, {"3", "C"}};
  EXPECT_EQ(readingLinksOf(answers, "B"), (std::vector<std::string>{"1", "2"}));
  std::map<std::string, std::string> key = {{"1", "B"}, {"2", "A"}, {"3", "C"}};
  // One wrong link is enough: item 1 does belong to "B", but item 2 does not.
  EXPECT_TRUE(readingRightItemWrong(answers, key, "B", true));    // 2 belongs to A
  EXPECT_FALSE(readingRightItemWrong(answers, key, "B", false));  // never wrong outside review
  EXPECT_FALSE(readingRightItemWrong(answers, key, "C", true));
  EXPECT_FALSE(readingRightItemWrong(answers, key, "D", true));  // no links
}

// With a countdown the duration is its length minus what is left; otherwise the wall clock counts,
// in whole seconds and at most one day.
TEST(ReadingLabels, DurationFollowsTheCountdownOrTheWallClock) {
  using sorvani::app::practiceDurationSeconds;
  EXPECT_EQ(practiceDurationSeconds(true, true, 0, 1200, 9999), 1200);  // ran out
  // 1200 - 900 = 300; the wall clock's 9999 is ignored.
  EXPECT_EQ(practiceDurationSeconds(true, true, 900, 1200, 9999), 300);
  // The fraction is dropped, not rounded: 61.7 gives 61.
  EXPECT_EQ(practiceDurationSeconds(true, false, -1, 0, 61.7), 61);  // no matching type: wall clock
  // 100000 seconds are limited to 86400, which is 24 hours.
  EXPECT_EQ(practiceDurationSeconds(false, false, -1, 900, 100000), 86400);
}

// An attempt opened without its correction: the screen's one button goes back, and says so.
TEST(ReadingStoredResult, TheUnavailableScreensButtonReadsBack) {
  const std::pair<const char*, const char*> cases[] = {{"de", "Zurück"}, {"en", "Back"}, {"fr", "Retour"}};
  for (const auto& [language, text] : cases) {
    // The module maps the shared `leave` text to its own key, and the language then supplies the
    // words, so a wrong mapping and a missing translation both fail here.
    EXPECT_EQ(lookupAppLocalizations(language).text(readingModule().textKey(PracticeText::leave)), text) << language;
  }
}

}  // namespace
