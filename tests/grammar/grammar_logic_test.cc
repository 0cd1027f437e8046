// The grammar's rules without network or screens: the readers of the back end's answers,
// the level rules, the explanation completion, the grading with full case mapping, the
// result's JSON form, the submit body, the prompt gaps, the option tiles, the back face's
// list, the Markdown blocks and the day key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/features/grammar_daily/data/grammar_wire.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_answer_fx_card.h"
#include "app/features/grammar_daily/presentation/grammar_cloze_card.h"
#include "app/features/grammar_daily/presentation/grammar_mcq_card.h"
#include "app/features/grammar_daily/presentation/grammar_markdown.h"

namespace sorvani::app {
namespace {

using Json = http::Json;
namespace gw = grammar_wire;

// ---- readers ----

TEST(GrammarWire, TopicRulesFollowTheTopicsLanguage) {
  struct Case {
    const char* name;
    Json topic;
    std::string ruleFr, ruleDe;
  };
  // With lang "de" the field rule fills ruleDe and beats a ruleDe sent beside it: the second case
  // gives "R", not "D". With another language or none, rule or else ruleFr fills ruleFr, and
  // ruleDe is taken from its own key. A number is turned into text, so 42 becomes "42" instead of
  // failing.
  const Case cases[] = {
      {"de with rule only", Json{{"lang", "de"}, {"rule", "R"}}, "", "R"},
      {"de, rule wins over ruleDe", Json{{"lang", "de"}, {"rule", "R"}, {"ruleDe", "D"}, {"ruleFr", "F"}}, "F", "R"},
      {"de without rule falls back to ruleDe", Json{{"lang", "de"}, {"ruleDe", "D"}}, "", "D"},
      {"fr: rule is the learner's rule", Json{{"lang", "fr"}, {"rule", "R"}, {"ruleDe", "D"}}, "R", "D"},
      {"no lang: rule then ruleFr", Json{{"ruleFr", "F"}}, "F", ""},
      {"number as text", Json{{"lang", "en"}, {"rule", 42}}, "42", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader takes the whole answer of the day, so the bare topic has to be wrapped under its
    // "topic" key first.
    auto t = gw::topicFromOfTheDayJson(Json{{"topic", c.topic}});
    EXPECT_EQ(t.ruleFr, c.ruleFr);
    EXPECT_EQ(t.ruleDe, c.ruleDe);
  }
}

// Text fields are read leniently, while nested objects and index numbers are strict: the wrong
// JSON type there throws GrammarFormatError instead of falling back to a default.
TEST(GrammarWire, TopicFieldsFallBackAndWrongTypesFailTheCall) {
  auto t = gw::topicFromOfTheDayJson(Json::parse(R"({
    "topic": {"id": 7, "titleFr": "Le datif", "notes": "", "examples": [{"de": "Ich helfe dir.", "fr": "Je t'aide."}, 3,
              {"de": "x", "gloss": "g"}]},
    "progress": {"lessonCompleted": "true", "nextExerciseIndex": 2.9},
    "day": {"indexInEpoch": 348}})"));
  EXPECT_EQ(t.id, "7");
  EXPECT_EQ(t.title, "Le datif");
  EXPECT_FALSE(t.notes.has_value()) << "empty notes are absent";
  // An assertion that stops the test, because the lines after it index into the list.
  ASSERT_EQ(t.examples.size(), 2u) << "non-objects are skipped";
  EXPECT_EQ(t.examples[0].gloss, "Je t'aide.");
  EXPECT_EQ(t.examples[1].gloss, "g");
  // The JSON text "true" counts as false here and does not throw, unlike a wrong type in
  // nextExerciseIndex just beside it.
  EXPECT_FALSE(t.lessonCompleted) << "only the JSON value true";
  // Fractions are cut, not rounded: 2.9 gives 2.
  EXPECT_EQ(t.nextExerciseIndex, 2);
  EXPECT_EQ(t.indexInEpoch, 348);
  // Each entry breaks one rule: a list or a number where an object belongs, text or a boolean
  // where a number belongs, and numbers too large to hold. -9.3e18 lies just below the smallest
  // 64-bit integer, about -9.22e18, so the range has to be checked before the conversion, which
  // C++ leaves undefined for such values.
  for (const char* bad : {R"({"topic": [1]})", R"({"day": {"indexInEpoch": "12"}})", R"({"progress": 3})",
                          R"({"progress": {"nextExerciseIndex": true}})", R"({"day": {"indexInEpoch": 1e300}})",
                          R"({"progress": {"nextExerciseIndex": -9.3e18}})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(gw::topicFromOfTheDayJson(Json::parse(bad)), GrammarFormatError);
  }
  // Absent or null objects count as empty.
  auto empty = gw::topicFromOfTheDayJson(Json::parse(R"({"topic": null})"));
  EXPECT_EQ(empty.id, "");
  EXPECT_EQ(empty.indexInEpoch, 0);
}

TEST(GrammarWire, PracticeAnswersKindsAndOptions) {
  struct Case {
    const char* name;
    Json item;
    std::string answer;
    // An absent list and an empty one are different results: nullopt when the item has no options,
    // an empty vector when it sends [].
    std::optional<std::vector<std::string>> options;
    GrammarExerciseKind kind;
  };
  // The expected answer is a text, not an id: correctOptionId "b" is looked up among the options
  // and gives "die", and an id that matches no option is kept as it is. A kind that is sent
  // decides over the options, so "cloze" with a list stays cloze; without a kind, the presence of
  // options makes it mcq. Null and {} among the options become empty texts instead of being
  // dropped, which keeps the positions of the others.
  const Case cases[] = {
      {"answer from correctOptionId",
       Json::parse(
           R"({"correctOptionId": "b", "options": [{"id": "a", "content": "der"}, {"id": "b", "text": "die"}]})"),
       "die", std::vector<std::string>{"der", "die"}, GrammarExerciseKind::mcq},
      {"unknown option id gives the id",
       Json::parse(R"({"correctOptionId": "z", "options": [{"id": "a", "content": "der"}]})"), "z",
       std::vector<std::string>{"der"}, GrammarExerciseKind::mcq},
      {"answer wins over the id", Json::parse(R"({"answer": "den", "correctOptionId": "a", "options": ["x"]})"), "den",
       std::vector<std::string>{"x"}, GrammarExerciseKind::mcq},
      {"no kind, no options: cloze", Json::parse(R"({"answer": "bin"})"), "bin", std::nullopt,
       GrammarExerciseKind::cloze},
      {"kind MCQ in capitals", Json::parse(R"({"kind": "MCQ"})"), "", std::nullopt, GrammarExerciseKind::mcq},
      {"kind cloze with options", Json::parse(R"({"kind": "cloze", "options": []})"), "", std::vector<std::string>{},
       GrammarExerciseKind::cloze},
      {"option texts: label, id, null, number", Json::parse(R"({"options": [{"label": "L"}, {"id": 5}, null, 7, {}]})"),
       "", std::vector<std::string>{"L", "5", "", "7", ""}, GrammarExerciseKind::mcq},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = gw::exerciseFromPracticeJson(c.item);
    EXPECT_EQ(e.answer, c.answer);
    EXPECT_EQ(e.options, c.options);
    EXPECT_EQ(e.kind, c.kind);
    // Practice items come out unlocked although none of them carries a status; the exercises of
    // the day treat a missing status as locked.
    EXPECT_EQ(e.status, GrammarExerciseStatus::unlocked);
  }
  auto list = gw::practiceExercisesFromJson(Json::parse(R"({"exercises": [1, {"id": "a", "promptDe": "D"}]})"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].prompt, "D") << "prompt falls back to promptDe";
  // An object where the list belongs reads as no exercises and does not throw.
  EXPECT_TRUE(gw::practiceExercisesFromJson(Json::parse(R"({"exercises": {}})")).empty());
}

// An unknown or missing status falls to locked, so a value the reader does not know cannot open an
// exercise. For the text, explanation wins over explanationFr, which serves only as the fallback.
TEST(GrammarWire, ExercisesOfTheDayStatusAndExplanation) {
  auto read = gw::exercisesOfTheDayFromJson(Json::parse(R"({"topicId": 9, "exercises": [
      {"status": "unlocked", "explanationFr": "F"}, {"status": "completed", "explanation": "E", "explanationFr": "F"},
      {"status": "weird"}, {}]})"));
  EXPECT_EQ(read.topicId, std::optional<std::string>("9"));
  ASSERT_EQ(read.exercises.size(), 4u);
  EXPECT_EQ(read.exercises[0].status, GrammarExerciseStatus::unlocked);
  EXPECT_EQ(read.exercises[0].explanationFr, "F");
  EXPECT_EQ(read.exercises[1].status, GrammarExerciseStatus::completed);
  EXPECT_EQ(read.exercises[1].explanationFr, "E");
  EXPECT_EQ(read.exercises[2].status, GrammarExerciseStatus::locked);
  EXPECT_EQ(read.exercises[3].status, GrammarExerciseStatus::locked);
  // The index has to be a JSON number; the text "1" fails the whole call, while the numeric
  // topicId 9 above is accepted and becomes text.
  EXPECT_THROW(gw::exercisesOfTheDayFromJson(Json::parse(R"({"exercises": [{"index": "1"}]})")), GrammarFormatError);
}

TEST(GrammarWire, LevelsFallBackOnlyForAMissingOrEmptyList) {
  // nullopt tells the caller that no usable list came, which is different from a list that was
  // there but held nothing readable.
  EXPECT_FALSE(gw::levelsFromJson(Json::parse(R"({"levels": []})")).has_value());
  EXPECT_FALSE(gw::levelsFromJson(Json::parse(R"({"levels": {}})")).has_value());
  EXPECT_FALSE(gw::levelsFromJson(Json::parse("null")).has_value());
  // Emptiness is judged on the list as sent: two entries arrived, so the result is present even
  // though both are skipped.
  auto onlyJunk = gw::levelsFromJson(Json::parse(R"({"levels": [1, "x"]})"));
  ASSERT_TRUE(onlyJunk.has_value());
  EXPECT_TRUE(onlyJunk->empty()) << "a list of non-objects gives an empty level list";
  auto l =
      gw::levelsFromJson(Json::parse(R"({"levels": [{}, {"id": 4, "difficulty": "hard", "durationMinutes": 12}]})"));
  ASSERT_EQ(l->size(), 2u);
  // An empty object still makes a level, filled with "1", "easy" and 5.
  EXPECT_EQ((*l)[0], (GrammarPracticeLevel{"1", "easy", 5}));
  EXPECT_EQ((*l)[1], (GrammarPracticeLevel{"4", "hard", 12}));
  EXPECT_EQ(defaultGrammarPracticeLevels(),
            (std::vector<GrammarPracticeLevel>{{"1", "easy", 5}, {"2", "medium", 7}, {"3", "hard", 10}}));
}

TEST(GrammarWire, SessionsAndTheirResultLookup) {
  // The sessions arrive as a bare array. Both readers below get the same one, so the ids that the
  // list gives are shown to work as keys for the result lookup.
  auto answer = Json::parse(R"([
      {"id": "s1", "completedAt": "2026-12-01T10:00:00Z", "score": 80, "difficulty": "medium", "correctCount": 4, "total": 5},
      {"attemptId": "s2", "id": "ignored", "date": "2026-12-02T10:00:00Z", "durationSeconds": 61.7},
      "junk", {"difficulty": "extreme", "attemptId": "s3"}])");
  // The second argument is the date given to a session that has none, as s3 shows. Four entries
  // give three sessions because the text "junk" is skipped, and attemptId wins over id when both
  // are sent.
  auto sessions = gw::sessionsFromJson(answer, "NOW");
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0].id, "s1");
  EXPECT_EQ(sessions[0].date, std::optional<std::string>("2026-12-01T10:00:00Z"));
  EXPECT_EQ(sessions[0].score, 80);
  EXPECT_EQ(sessions[1].id, "s2");
  EXPECT_EQ(sessions[1].durationSeconds, std::optional<int>(61));
  EXPECT_EQ(sessions[2].date, std::optional<std::string>("NOW"));
  auto r = gw::sessionResultFromJson(answer, "s1");
  ASSERT_TRUE(r);
  // The level id is derived from the difficulty: "medium" gives "2". The unknown "extreme" of s3
  // gives no level, yet its result is still found.
  EXPECT_EQ(r->qcmLevelId, std::optional<std::string>("2"));
  EXPECT_EQ(r->track, GrammarDailyResultTrack::qcm);
  EXPECT_EQ(r->correctCount, 4);
  EXPECT_EQ(r->totalQuestions, 5);
  EXPECT_FALSE(gw::sessionResultFromJson(answer, "s3")->qcmLevelId.has_value());
  EXPECT_FALSE(gw::sessionResultFromJson(answer, "nobody").has_value());
  // An object instead of the array means no result for the lookup and no sessions for the list;
  // neither call throws.
  EXPECT_FALSE(gw::sessionResultFromJson(Json::object(), "s1").has_value());
  EXPECT_TRUE(gw::sessionsFromJson(Json::object(), "NOW").empty());
}

TEST(GrammarWire, SubmitBodyKeepsItsKeyOrder) {
  // The answers go in as ordered pairs and the body is compared as text, so e2 has to stay before
  // e1. A JSON object that sorts its keys would swap them and fail here.
  auto body = gw::practiceSubmitBody({{"e2", "dem"}, {"e1", "in die"}}, "medium", 95, "id-1");
  EXPECT_EQ(body.dump(),
            R"({"answers":{"e2":"dem","e1":"in die"},"difficulty":"medium","durationSeconds":95,"attemptId":"id-1"})");
  // An empty attempt id leaves the key out altogether, while empty answers are still sent as {}.
  auto noId = gw::practiceSubmitBody({}, "easy", 0, "");
  EXPECT_EQ(noId.dump(), R"({"answers":{},"difficulty":"easy","durationSeconds":0})");
  auto r = gw::submitResultFromJson(Json::parse(R"({"answerKey": {"a": "der", "b": null, "c": 3}, "score": 66.6})"));
  // A null in the answer key keeps its entry with an empty text, so the exercise is not lost from
  // the map.
  EXPECT_EQ(r.answerKey, (std::map<std::string, std::string>{{"a", "der"}, {"b", ""}, {"c", "3"}}));
  EXPECT_EQ(r.score, std::optional<std::int64_t>(66));
}

// ---- levels ----

TEST(GrammarLevels, UnlockAndResume) {
  using Set = std::set<std::string>;
  struct Unlock {
    const char* level;
    Set completed;
    bool open;
  };
  // Level n opens once all levels from 1 to n-1 are completed: "3" stays shut with only "1" done.
  // Having completed "2" itself does not open "2". Ids that are not numbers count as level 1, and
  // "0" and "-4" have no level below them, so all of these are open.
  const Unlock unlock[] = {
      {"1", {}, true}, {"2", {}, false}, {"3", {"1"}, false},      {"3", {"1", "2"}, true},      {"abc", {}, true},
      {"0", {}, true}, {"-4", {}, true}, {"4", {"1", "2"}, false}, {"4", {"1", "2", "3"}, true}, {"2", {"2"}, false},
      {"", {}, true},
  };
  for (const auto& c : unlock) {
    SCOPED_TRACE(std::string("level ") + c.level);
    EXPECT_EQ(isLevelUnlocked(c.level, c.completed), c.open);
  }
  struct Resume {
    Set completed;
    const char* id;
  };
  // The level to resume is the first one not completed among 1 to 3, so a gap counts: {"2"} gives
  // "1". With all three done it stays at "3", and a completed "4" has no influence.
  const Resume resume[] = {{{}, "1"},         {{"1"}, "2"},           {{"2"}, "1"},
                           {{"1", "2"}, "3"}, {{"1", "2", "3"}, "3"}, {{"4"}, "1"}};
  for (const auto& c : resume) EXPECT_EQ(resumeQcmLevelIdFromCompleted(c.completed), c.id);
  EXPECT_EQ(grammarDifficultyForLevel("2"), "medium");
  EXPECT_EQ(grammarDifficultyForLevel("x"), "easy");
  EXPECT_EQ(grammarLevelNumber("abc"), 1);
  EXPECT_EQ(grammarLevelNumber("12"), 12);
}

TEST(GrammarLevels, RowsMarkLockedResumeAndCompleted) {
  auto levels = defaultGrammarPracticeLevels();
  // A fourth level goes beyond the three defaults, to show that locking follows the level number
  // while the resume mark stops at "3", even in the last case, where "4" is open.
  levels.push_back({"4", "hard", 10});
  struct Case {
    std::set<std::string> completed;
    std::vector<bool> locked;
    std::string resume;
    std::vector<int> progress;
  };
  const Case cases[] = {
      {{}, {false, true, true, true}, "1", {40, 0, 0, 0}},
      {{"1", "2"}, {false, false, false, true}, "3", {100, 100, 0, 0}},
      {{"1", "2", "3"}, {false, false, false, false}, "3", {100, 100, 100, 0}},
  };
  for (const auto& c : cases) {
    // The last argument is the stored progress per row. A completed level shows 100 whatever is
    // stored, so the 40 of the first row becomes 100 once "1" is done; other rows keep their
    // stored value.
    auto rows = grammarLevelStates(levels, c.completed, {40, 0, 0, 0});
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i].locked, c.locked[i]);
      EXPECT_EQ(rows[i].resume, levels[i].id == c.resume);
      EXPECT_EQ(rows[i].progress, c.progress[i]);
    }
  }
}

// ---- explanations ----

std::string of(std::size_t n, char c = 'a') { return std::string(n, c); }

TEST(GrammarExplanation, CompletedFromTheRuleOnlyWhenItIsItsBeginning) {
  const std::string ruleFr = "## Titre\n\n**" + of(100) + "** et la suite | a | b |\nfin";
  // Normalising removes the heading and bold marks, drops the run "| a | b |" together with its
  // cell texts, and turns line breaks into single spaces.
  const std::string normFr = "Titre " + of(100) + " et la suite fin";
  EXPECT_EQ(normaliseGrammarRule(ruleFr), normFr);
  const std::string ruleDe = "# " + of(120, 'd');
  struct Case {
    const char* name;
    std::string explanation;
    std::string expected;
  };
  // The limit is 80 units before the ellipsis: "Titre " has 6, so 73 letters make 79 and stay,
  // while 74 make 80 and are completed. Matching is done on the normalised rule, but the result is
  // the rule with its marks. With an ellipsis the stem has to be shorter than the rule; without
  // one the text has to equal it, apart from marks and outer spaces.
  const Case cases[] = {
      {"79 units and an ellipsis stay", "Titre " + of(73) + "\u2026", "Titre " + of(73) + "\u2026"},
      {"80 units and an ellipsis that begin the French rule", "Titre " + of(74) + "\u2026", ruleFr},
      {"three dots count as an ellipsis", "Titre " + of(84) + "...", ruleFr},
      {"90 units ending in dots that begin no rule stay", of(90, 'z') + "...", of(90, 'z') + "..."},
      {"equal to the German rule without marks", of(120, 'd'), ruleDe},
      {"equal to the normalised rule needs no ellipsis", "  " + normFr + " ", ruleFr},
      {"a stem as long as the rule is not its beginning", normFr + "\u2026", normFr + "\u2026"},
  };
  std::vector<std::string> batch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(completeGrammarExplanation(c.explanation, {ruleFr, ruleDe}), c.expected);
    batch.push_back(c.explanation);
  }
  // A list's explanations at once, the rules normalised once: the same answers.
  std::vector<std::string*> each;
  // The pointers are taken only after batch is filled, since a later push_back could move the
  // strings and leave them dangling. The call then rewrites the strings in place.
  for (auto& e : batch) each.push_back(&e);
  completeGrammarExplanations(each, {ruleFr, ruleDe});
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(batch[i], cases[i].expected) << cases[i].name;
  EXPECT_EQ(completeGrammarExplanation(of(100) + "\u2026", {"", "  "}), of(100) + "\u2026")
      << "empty rules never match";
  // Lengths are counted in UTF-16 units: 40 two-unit characters make 80.
  std::string wide;
  // Each of these characters is 4 bytes in UTF-8 but 2 units in UTF-16. A count of bytes would
  // give 160 and one of characters 40, so only the right unit reaches exactly 80.
  for (int i = 0; i < 40; ++i) wide += "\U0001F600";
  EXPECT_EQ(grammar_text::utf16Length(wide), 80u);
  EXPECT_TRUE(hasCompletableExplanation({GrammarDailyExercise{.explanationFr = wide}}));
  // 79 units are one too few, and the second text is long enough but holds a line break, which
  // rules it out. An ellipsis is not asked for by this check, as the wide text above has none.
  EXPECT_FALSE(hasCompletableExplanation(
      {GrammarDailyExercise{.explanationFr = of(79)}, GrammarDailyExercise{.explanationFr = of(90) + "\n" + of(10)}}));
}

// ---- grading ----

TEST(GrammarGrading, TrimmedFullLowerCase) {
  struct Case {
    const char* answer;
    const char* expected;
    bool correct;
  };
  const Case cases[] = {
      {" Der ", "der", true},
      {"dem", "der", false},
      {"STRAßE", "straße", true},
      {"Straße", "STRASSE", false},
      {"\u1E9E", "ß", true},
      {"İst", "i\u0307st", true},
      {"İst", "ist", false},
      {"ÄRGER", "ärger", true},
      {"\u00a0in die\t", "IN DIE", true},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " / " + c.expected);
    GrammarDailyExercise e;
    e.answer = c.expected;
    e.explanationFr = "why";
    auto r = gradeQcmAnswer(c.answer, e);
    EXPECT_EQ(r.isCorrect, c.correct);
    // The explanation comes back with right and wrong answers alike.
    EXPECT_EQ(r.explanation, "why");
  }
}

TEST(GrammarGrading, LocalResultOfAnUnsentSession) {
  std::vector<GrammarDailyExercise> pool(3);
  pool[0].id = "a";
  pool[0].answer = "der";
  pool[1].id = "b";
  pool[1].answer = "die";
  pool[2].id = "c";
  pool[2].answer = "das";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<GrammarDailyExercise> pool;
    // The count of exercises is not what the score is divided by when answers exist: one id
    // answered rightly gives 100 although the count is 3.
    std::size_t count;
    int score, correct;
  };
  // The score is taken over the distinct ids answered. In the first case "a" and "b" are right and
  // the unknown "x" counts as wrong, so 2 of 3 is 66.7, rounded to 67. Repeated answers to "a"
  // make one id, judged by the last of them. With an empty pool nothing can be graded as right,
  // which gives 0.
  const Case cases[] = {
      {"three ids, one unknown, two right", {{"a", "DER"}, {"b", "die"}, {"x", "y"}}, pool, 3, 67, 2},
      {"no answers, no exercises", {}, {}, 0, 0, 0},
      {"the last answer of an id counts", {{"a", "den"}, {"a", "der"}}, pool, 3, 100, 1},
      {"pool failed to load", {{"a", "der"}}, {}, 3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = localGrammarSessionResult(c.answers, c.pool, c.count);
    EXPECT_EQ(r.score, std::optional<std::int64_t>(c.score));
    EXPECT_EQ(r.correctCount, std::optional<std::int64_t>(c.correct));
  }
  EXPECT_EQ(grammarScorePercent(1, 2), 50);
  EXPECT_EQ(grammarScorePercent(1, 8), 13) << "12.5 rounds away from zero";
  // A total of zero gives 0 instead of a division by zero.
  EXPECT_EQ(grammarScorePercent(0, 0), 0);
}

TEST(GrammarSessions, MergeKeepsTheLocalOneByItsOwnDate) {
  auto at = [](std::string id, std::optional<std::string> date, int score) {
    ExerciseAttempt a;
    a.id = std::move(id);
    a.date = std::move(date);
    a.score = score;
    return a;
  };
  // For an id in both lists the entry of the second list replaces the whole first one, score and
  // date. The order is newest first by the date that was kept: y moves to the front with
  // 2026-12-05, where its other date, 2026-12-01, would put it behind z. An entry without a date
  // goes last.
  auto merged = mergeGrammarSessions({at("x", "2026-12-03", 10), at("y", "2026-12-01", 20), at("n", std::nullopt, 1)},
                                     {at("y", "2026-12-05", 99), at("z", "2026-12-02", 30)});
  std::vector<std::string> ids;
  for (const auto& a : merged) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"y", "x", "z", "n"}));
  EXPECT_EQ(merged[0].score, 99);
}

// ---- result arguments ----

TEST(GrammarResultArgs, RoundTripAndRejections) {
  GrammarDailyResultArgs full{
      80, 4, 5, 61, "Gut", {{"p", "s", "c", true}, {"q", "t", "", false}}, GrammarDailyResultTrack::qcm, "2"};
  GrammarDailyResultArgs bare{0, 0, 0, 0, "", {}, GrammarDailyResultTrack::heute, std::nullopt};
  for (const auto& a : {full, bare}) {
    // The value passes through real JSON text and a fresh parse, so what is compared is what
    // survives writing, not the object in memory.
    EXPECT_EQ(GrammarDailyResultArgs::fromJson(nlohmann::json::parse(a.toJson().dump())), a);
  }
  // Comparing the dumped text pins the key order as well as the values; the keys are not in
  // alphabetical order, so a sorting JSON type would fail.
  EXPECT_EQ(
      full.toJson().dump(),
      R"({"scorePercent":80,"correctCount":4,"totalQuestions":5,"durationSeconds":61,"remark":"Gut","track":"qcm",)"
      R"("qcmLevelId":"2","corrections":[{"prompt":"p","selected":"s","correctAnswer":"c","isCorrect":true},)"
      R"({"prompt":"q","selected":"t","correctAnswer":"","isCorrect":false}]})");
  EXPECT_EQ(bare.toJson()["qcmLevelId"], nullptr);
  struct Case {
    const char* json;
    bool ok;
  };
  // A missing score is rejected, and so are optional fields that are present with the wrong type,
  // for instance remark as a number. Fractions are accepted, but 1e300 does not fit an integer. In
  // corrections a non-object is skipped, whereas an object with a badly typed field fails the
  // whole read.
  const Case cases[] = {
      {R"({"correctCount":1,"totalQuestions":1})", false},
      {R"({"scorePercent":"80","correctCount":1,"totalQuestions":1})", false},
      {R"({"scorePercent":80.9,"correctCount":1,"totalQuestions":1})", true},
      {R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"durationSeconds":"5"})", false},
      {R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"remark":3})", false},
      {R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"qcmLevelId":2})", false},
      {R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"corrections":{}})", false},
      {R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"corrections":[1,{"prompt":"p","selected":"s","correctAnswer":"c","isCorrect":true}]})",
       true},
      {R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"corrections":[{"prompt":"p","selected":"s","correctAnswer":"c","isCorrect":"true"}]})",
       false},
      {R"({"scorePercent":1e300,"correctCount":1,"totalQuestions":1})", false},
      {R"([1])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.ok) EXPECT_NO_THROW(GrammarDailyResultArgs::fromJson(nlohmann::json::parse(c.json)));
    else EXPECT_THROW(GrammarDailyResultArgs::fromJson(nlohmann::json::parse(c.json)), GrammarFormatError);
  }
  // The track is the lenient field: unknown text, null and even a number give heute instead of
  // throwing. The comparison is case-sensitive, so "QCM" is not recognised.
  for (const char* track : {R"("heute")", "null", R"("QCM")", "3"}) {
    auto j = nlohmann::json::parse(std::string(R"({"scorePercent":1,"correctCount":1,"totalQuestions":1,"track":)") +
                                   track + "}");
    EXPECT_EQ(GrammarDailyResultArgs::fromJson(j).track, GrammarDailyResultTrack::heute) << track;
  }
}

// ---- cards ----

TEST(GrammarCards, PromptSplitsAtEveryGap) {
  struct Case {
    const char* prompt;
    std::vector<std::string> parts;
  };
  // A gap is exactly three underscores, cut from left to right, so n gaps give n+1 parts and a gap
  // at either end leaves an empty part. Six underscores are two gaps with an empty part between
  // them; four are one gap, and the spare underscore starts the next part.
  const Case cases[] = {
      {"Ohne Lücke", {"Ohne Lücke"}},
      {"___ am Anfang", {"", " am Anfang"}},
      {"am Ende ___", {"am Ende ", ""}},
      {"zwei ______ Lücken", {"zwei ", "", " Lücken"}},
      {"vier ____ Striche", {"vier ", "_ Striche"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitGrammarPrompt(c.prompt), c.parts) << c.prompt;
  // The prompt has to be escaped piece by piece around the gaps: a raw "<b>" would be read by
  // Pango as bold, and a bare "&" would make the markup invalid.
  auto markup = grammarPromptMarkup("a <b> ___ & c", Color(0xFF112233), Color(0xFF445566));
  EXPECT_NE(markup.find("a &lt;b&gt; "), std::string::npos) << "the prompt's own text is escaped";
  EXPECT_NE(markup.find("#112233"), std::string::npos);
  EXPECT_NE(markup.find(" &amp; c"), std::string::npos);
}

TEST(GrammarCards, OptionTileStates) {
  using S = GrammarOptionState;
  struct Case {
    const char* name;
    std::string option;
    std::optional<std::string> selected;
    std::string correct;
    bool revealed;
    S state;
  };
  // After the reveal the right answer is tested first, then the chosen tile, and what remains is
  // dimmed. The correct answer is compared as in grading, trimmed and without regard to case, so a
  // tile cannot be red for an answer that was graded as right. The selection is compared exactly.
  // A blank correct answer matches no tile, which leaves the chosen one shown as wrong.
  const Case cases[] = {
      {"idle", "der", std::nullopt, "", false, S::idle},
      {"selected", "der", "der", "", false, S::selected},
      {"right answer revealed", "der", "die", "der", true, S::shownCorrect},
      {"chosen wrong", "die", "die", "der", true, S::shownWrong},
      {"others dimmed", "das", "die", "der", true, S::dimmed},
      {"case differs: marked as the grading counts it", "Der", "Der", " der ", true, S::shownCorrect},
      {"blank correct answer marks nothing", "der", "der", "  ", true, S::shownWrong},
      {"selection compares exactly", "der", "Der", "", false, S::idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grammarOptionState(c.option, c.selected, c.correct, c.revealed), c.state);
  }
  EXPECT_EQ(grammarShownCorrectAnswer(true, std::string("der")), std::nullopt) << "never after a right answer";
  EXPECT_EQ(grammarShownCorrectAnswer(false, std::string(" ")), std::nullopt);
  // Blankness is judged on the trimmed text, but the answer is returned with its spaces untouched.
  EXPECT_EQ(grammarShownCorrectAnswer(false, std::string(" der")), std::optional<std::string>(" der"));
  EXPECT_EQ(grammarShownCorrectAnswer(std::nullopt, std::string("der")), std::nullopt);
  EXPECT_EQ(grammarOptionLetter(0), "A");
  EXPECT_EQ(grammarOptionLetter(3), "D");
}

TEST(GrammarCards, BackFaceTurnsInlineDashesIntoAList) {
  // Each inline " - " becomes a blank line and a list dash, and outer spaces are trimmed first.
  // The "+" and "=" stay as they are.
  EXPECT_EQ(grammarBackFaceExplanation("  in + dem = im - Ort - keine Bewegung "),
            "in + dem = im\n\n- Ort\n\n- keine Bewegung");
  EXPECT_EQ(grammarBackFaceExplanation("Zeile 1 - a\nZeile 2"), "Zeile 1 - a\nZeile 2") << "several lines stay";
  EXPECT_EQ(grammarBackFaceExplanation("   "), "");
  // The two steps are chained as a whole: the inserted dashes have to be read as list marks, so
  // the items come out as "zwei" and "drei" without them.
  auto blocks = grammarMarkdownBlocks(grammarBackFaceExplanation("eins - zwei - drei"));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].markup, "eins");
  EXPECT_EQ(blocks[1].kind, GrammarMdBlock::Kind::listItem);
  EXPECT_EQ(blocks[2].markup, "drei");
}

TEST(GrammarCards, EffectTimeline) {
  EXPECT_DOUBLE_EQ(grammarFxFlipScale(0.35), 1.0);
  // A tolerance is used where zero is expected, since the relative comparison of EXPECT_DOUBLE_EQ
  // would reject a tiny floating-point remainder next to 0.
  EXPECT_NEAR(grammarFxFlipScale(0.5), 0.0, 1e-9) << "edge-on at the middle of the turn";
  EXPECT_DOUBLE_EQ(grammarFxFlipScale(0.65), 1.0);
  EXPECT_NEAR(grammarFxShake(0.35), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(grammarFxPulse(0.175), 1.03);
  EXPECT_DOUBLE_EQ(grammarFxBackProgress(0.5), 0.0);
  EXPECT_DOUBLE_EQ(grammarFxBackProgress(1.0), 1.0);
  // The verdict rises between 1.1 s and 1.5 s of the 2 s effect.
  EXPECT_NEAR(grammarFxRise(grammarFxBackProgress(0.55), 0.1), 0.0, 1e-9);
  // The rise is fed the back face's own progress, which starts only at half of the effect; 0.55
  // and 0.75 are shares of the whole 2 s, that is 1.1 s and 1.5 s.
  EXPECT_NEAR(grammarFxRise(grammarFxBackProgress(0.75), 0.1), 1.0, 1e-9);
}

// ---- Markdown of the server ----

TEST(GrammarMarkdown, ServerTextNeverBecomesMarkup) {
  struct Case {
    const char* name;
    const char* md;
    std::vector<std::string> markup;
  };
  // Entities are decoded first and the text is escaped afterwards, so "&amp;" comes out once and
  // not doubled, "&#x41;" becomes A, and the unknown "&bogus;" stays as visible text. A link loses
  // its address, and a picture also loses its alt text, which leaves the two spaces around it.
  const Case cases[] = {
      {"tags are text",
       "<b>fett</b> & <span foreground='red'>x</span>",
       {"&lt;b&gt;fett&lt;/b&gt; &amp; &lt;span foreground=&apos;red&apos;&gt;x&lt;/span&gt;"}},
      {"links keep their text only", "[hier](https://example.invalid) klicken", {"hier klicken"}},
      {"pictures are left out", "vor ![Bild *alt*](x.png) nach", {"vor  nach"}},
      {"emphasis", "**der** *Dativ* `im`", {"<b>der</b> <i>Dativ</i> <tt>im</tt>"}},
      {"entities", "a &amp; b &#x41; &bogus;", {"a &amp; b A &amp;bogus;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const auto& b : grammarMarkdownBlocks(c.md)) got.push_back(b.markup);
    EXPECT_EQ(got, c.markup);
  }
  auto blocks =
      grammarMarkdownBlocks("## Regel\n\n- eins\n- zwei\n\n1. a\n\n| Wo? | Wohin? |\n|---|---|\n| im | ins |\n");
  // The six blocks are the heading, two bullets, one numbered item, the table's header row and one
  // body row; the line of dashes under the header makes no block.
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_EQ(blocks[0].kind, GrammarMdBlock::Kind::heading);
  EXPECT_EQ(blocks[0].level, 2);
  EXPECT_EQ(blocks[1].marker, "\u2022");
  EXPECT_EQ(blocks[3].marker, "1.");
  EXPECT_TRUE(blocks[4].header);
  EXPECT_EQ(blocks[5].cells, (std::vector<std::string>{"im", "ins"}));
  // Broken UTF-8 is repaired, not passed to the label.
  auto broken = grammarMarkdownBlocks(std::string("ab\xff\xfe", 4));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_TRUE(g_utf8_validate(broken[0].markup.c_str(), -1, nullptr));
}

// ---- day key ----

TEST(GrammarDayKey, LocalDateOfTheDevice) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv below may overwrite or free what getenv returned;
  // afterwards the old pointer serves only to tell whether TZ was set at all.
  std::string saved = old ? old : "";
  struct Case {
    const char* tz;
    const char* date;
  };
  // 2026-03-07 23:30 UTC.
  const auto instant = std::chrono::system_clock::from_time_t(1772926200);
  // At 23:30 UTC it is already 00:30 of the next day in Berlin (+1) and 13:30 in Kiritimati (+14),
  // but still 18:30 of the same day in New York (-5).
  const Case cases[] = {{"UTC", "2026-03-07"},
                        {"Europe/Berlin", "2026-03-08"},
                        {"America/New_York", "2026-03-07"},
                        {"Pacific/Kiritimati", "2026-03-08"}};
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    // The C library may keep the previous zone until tzset reads TZ again. The check after it is
    // an EXPECT, so a failure does not leave the test before the zone is restored.
    tzset();
    EXPECT_EQ(grammarCalendarDate(instant), c.date) << c.tz;
  }
  // An unset TZ has to be unset again and not set to empty, since an empty value means UTC instead
  // of the system's own zone.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  // A topic title of spaces only counts as missing and gives way to the general title; a real one
  // is trimmed before it is shown.
  EXPECT_EQ(qcmLevelsPageTitle("Stufe wählen", std::string("   ")), "Stufe wählen");
  EXPECT_EQ(qcmLevelsPageTitle("Stufe wählen", std::nullopt), "Stufe wählen");
  EXPECT_EQ(qcmLevelsPageTitle("Stufe wählen", std::string(" Dativ ")), "Dativ");
}

}  // namespace
}  // namespace sorvani::app
