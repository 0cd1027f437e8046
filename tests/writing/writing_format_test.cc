// The writing task reader and writer, the correction readers and the preparation plan.

#include <gtest/gtest.h>

#include <random>

#include "app/features/writing/data/writing_repository.h"
#include "app/features/writing/domain/writing_correction.h"
#include "app/features/writing/domain/writing_exercise_payload.h"
#include "app/features/writing/domain/writing_prep_session.h"
#include "storage/store_fixture.h"

using namespace sorvani::app;
using nlohmann::json;

namespace {

// Checks how loosely typed JSON becomes writing tasks and corrections, and how those records are
// written back. Table tests hand one small JSON value per row to a mapper and run that row's own
// check on the result: the tolerant readers replace or drop what they can't use, while the strict
// cache reader throws. The cache test plants stored text first and then reads it through a store;
// the preparation tests drive a session object directly. The last test sends damaged records
// through the same readers. The list below is what the task reader supplies when the input has no
// checklist, so the expectations share one copy.
const std::vector<std::string> kDefaultChecklist{"Betreff", "Anrede", "Einleitung", "Schluss"};

TEST(WritingTaskFormat, EmptyObjectAndNonObjectsGetEveryDefault) {
  // An array, a string and null must end up exactly like an empty object: no exception, and the
  // same defaults for the durations and the checklist.
  for (const json& j : {json::object(), json::array(), json("x"), json(nullptr)}) {
    auto p = WritingExercisePayloadMapper::fromJson(j);
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.part, 0);
    EXPECT_FALSE(p.stimulus.has_value());
    EXPECT_TRUE(p.bulletPoints.empty());
    EXPECT_EQ(p.prepDurationSeconds, 120);
    EXPECT_EQ(p.writingDurationMinutes, 30);
    EXPECT_EQ(p.registerChecklist, kDefaultChecklist);
  }
}

TEST(WritingTaskFormat, ToleratesKeyStylesAndValueTypes) {
  // Each row carries its own check because the rows look at different fields; the name goes into
  // the failure trace, since a failing lambda would not say which input it was given.
  struct Case {
    const char* name;
    json in;
    std::function<void(const WritingExercisePayload&)> check;
  };
  // The rows fix the reader's rules. Numbers may come as text with blanks around them, and
  // fractions are cut toward zero, so 90.7 gives 90 and -2.9 gives -2, not -3. Text that is not a
  // whole number, like "1:30", gives the default 120 rather than a leading 1. A camel key holding
  // null gives way to the snake key, but an empty string counts as present and wins.
  const std::vector<Case> cases = {
      {"snake prep as text", {{"prep_duration_seconds", "90"}}, [](auto& p) { EXPECT_EQ(p.prepDurationSeconds, 90); }},
      {"prep with blanks", {{"prep_duration_seconds", " 45 "}}, [](auto& p) { EXPECT_EQ(p.prepDurationSeconds, 45); }},
      {"camel prep fraction", {{"prepDurationSeconds", 90.7}}, [](auto& p) { EXPECT_EQ(p.prepDurationSeconds, 90); }},
      {"negative fraction", {{"prepDurationSeconds", -2.9}}, [](auto& p) { EXPECT_EQ(p.prepDurationSeconds, -2); }},
      {"prep not a number", {{"prepDurationSeconds", "1:30"}}, [](auto& p) { EXPECT_EQ(p.prepDurationSeconds, 120); }},
      {"zero minutes kept", {{"writingDurationMinutes", 0}}, [](auto& p) { EXPECT_EQ(p.writingDurationMinutes, 0); }},
      {"camel null reads snake",
       {{"taskType", nullptr}, {"task_type", "email"}},
       [](auto& p) { EXPECT_EQ(p.taskType, "email"); }},
      {"camel empty wins", {{"taskType", ""}, {"task_type", "email"}}, [](auto& p) { EXPECT_EQ(p.taskType, ""); }},
      {"mistyped camel not replaced",
       {{"part", "x"}, {"title", 5}},
       [](auto& p) {
         // A value of the wrong type is converted where possible: the number 5 becomes the title
         // "5", while "x" can't become a part number and falls back to 0.
         EXPECT_EQ(p.part, 0);
         EXPECT_EQ(p.title, "5");
       }},
      {"bool as text", {{"intro", true}}, [](auto& p) { EXPECT_EQ(p.intro, "true"); }},
      {"points of mixed types",
       {{"bulletPoints", json::array({"a", 2, nullptr})}},
       [](auto& p) {
         // Entries are turned into text instead of being dropped, null included, so the list keeps
         // its length and order.
         EXPECT_EQ(p.bulletPoints, (std::vector<std::string>{"a", "2", "null"}));
       }},
      {"points as one text", {{"bulletPoints", "a"}}, [](auto& p) { EXPECT_TRUE(p.bulletPoints.empty()); }},
      {"empty checklist",
       {{"registerChecklist", json::array()}},
       [](auto& p) { EXPECT_EQ(p.registerChecklist, kDefaultChecklist); }},
      {"one checklist item",
       {{"register_checklist", json::array({"Gruß"})}},
       [](auto& p) { EXPECT_EQ(p.registerChecklist, std::vector<std::string>{"Gruß"}); }},
      {"stimulus as text", {{"stimulus", "letter"}}, [](auto& p) { EXPECT_FALSE(p.stimulus); }},
      {"stimulus as array", {{"stimulus", json::array({1})}}, [](auto& p) { EXPECT_FALSE(p.stimulus); }},
      {"stimulus without contact",
       {{"stimulus", {{"heading", "H"}, {"call_to_action", "Go"}}}},
       [](auto& p) {
         // ASSERT rather than EXPECT, because the next lines dereference the optional. It leaves
         // this lambda alone, so the remaining rows still run.
         ASSERT_TRUE(p.stimulus);
         EXPECT_EQ(p.stimulus->heading, "H");
         EXPECT_EQ(p.stimulus->callToAction, "Go");
         EXPECT_FALSE(p.stimulus->contact);
       }},
      {"contact not an object",
       {{"stimulus", {{"contact", "Ilka"}}}},
       [](auto& p) { EXPECT_FALSE(p.stimulus->contact); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(WritingExercisePayloadMapper::fromJson(c.in));
  }
}

TEST(WritingTaskFormat, WritesCamelCaseInOrderAndReadsItBack) {
  // Part and writing minutes arrive as text here on purpose: after one read they are numbers, and
  // the comparison further down then works on normalized values.
  json snake = {{"id", "t1"},
                {"part", "2"},
                {"task_type", "mail"},
                {"stimulus", {{"heading", "H"}, {"features", {"f"}}, {"contact", {{"name", "N"}, {"lines", {" l"}}}}}},
                {"task_instructions", "Do"},
                {"bullet_points", {"a", "b"}},
                {"closing_reminder", "Bye"},
                {"prep_duration_seconds", 60},
                {"writing_duration_minutes", "20"}};
  auto p = WritingExercisePayloadMapper::fromJson(snake);
  auto out = p.toJson();
  std::vector<std::string> keys;
  // A plain nlohmann json object sorts its keys, so the order checked next holds only if toJson()
  // returns a type that keeps insertion order.
  for (auto& [k, v] : out.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "part", "title", "subtitle", "taskType", "intro", "stimulus",
                                            "taskInstructions", "bulletPoints", "closingReminder",
                                            "prepDurationSeconds", "writingDurationMinutes", "registerChecklist"}));
  // No sample value contains an underscore, so searching the whole text checks the keys at every
  // depth, including those inside the stimulus and its contact.
  EXPECT_EQ(out.dump().find('_'), std::string::npos) << out.dump();
  // Going through dump and parse proves that the record survives as text, not merely as a value in
  // memory.
  EXPECT_EQ(WritingExercisePayloadMapper::fromJson(json::parse(out.dump())), p);
  // The leading blank shows that contact lines are neither trimmed on reading nor on writing,
  // which keeps indented address lines intact.
  EXPECT_EQ(out["stimulus"]["contact"]["lines"][0], " l");

  // An empty checklist does not survive the round trip: the reader answers it with the default
  // list. A task therefore can't use emptiness to say that it wants no checklist.
  WritingExercisePayload emptyList = p;
  emptyList.registerChecklist.clear();
  EXPECT_EQ(WritingExercisePayloadMapper::fromJson(json::parse(emptyList.toJson().dump())).registerChecklist,
            kDefaultChecklist);
}

TEST(WritingCorrectionReaders, TolerantReaderTable) {
  struct Case {
    const char* name;
    json in;
    std::function<void(const WritingCorrectionResult&)> check;
  };
  // A missing status is filled in as "completed" when the score can be read as a number; a status
  // that is given is kept as it came, letter case included. The id is taken from attemptId, then
  // attempt_id, then id, and empty or null values are passed over. That differs from the task
  // reader, where an empty camel key wins.
  const std::vector<Case> cases = {
      {"score gives completed",
       {{"attemptId", "a"}, {"score", 72}},
       [](auto& r) {
         EXPECT_EQ(r.status, "completed");
         EXPECT_EQ(r.score, 72);
       }},
      {"score as text", {{"score", "72"}}, [](auto& r) { EXPECT_EQ(r.status, "completed"); }},
      {"score not a number",
       {{"score", "n/a"}},
       [](auto& r) {
         // Without a readable score there is nothing to derive the status from, so both stay
         // empty.
         EXPECT_EQ(r.status, "");
         EXPECT_FALSE(r.score);
       }},
      {"pending kept", {{"status", "pending"}, {"score", 10}}, [](auto& r) { EXPECT_EQ(r.status, "pending"); }},
      {"status case kept", {{"status", "Completed"}}, [](auto& r) { EXPECT_FALSE(r.isCompletedStatus()); }},
      {"attempt_id over id", {{"attempt_id", "x"}, {"id", "y"}}, [](auto& r) { EXPECT_EQ(r.attemptId, "x"); }},
      {"id when attempt keys empty",
       {{"attemptId", ""}, {"attempt_id", nullptr}, {"id", "y"}},
       [](auto& r) { EXPECT_EQ(r.attemptId, "y"); }},
      {"empty feedback is none", {{"feedback", ""}}, [](auto& r) { EXPECT_FALSE(r.feedback); }},
      {"blank feedback kept but incomplete",
       {{"status", "completed"}, {"feedback", "  "}},
       [](auto& r) {
         // Blank feedback is kept untrimmed, unlike the empty string, which becomes none. A
         // completed status alone does not make such a result complete.
         EXPECT_EQ(r.feedback, "  ");
         EXPECT_FALSE(r.isComplete());
       }},
      {"diff filtering",
       {{"diff", json::array({{{"op", "Equal"}, {"text", "a"}},
                              {{"op", "replace"}, {"text", "b"}},
                              {{"text", "c"}},
                              "plain",
                              {{"op", "insert"}},
                              {{"op", "delete"}, {"text", "d"}}})}},
       [](auto& r) {
         // Of the six entries, two remain. "Equal" fails on its capital letter, "replace" is
         // unknown, one entry has no operation and one is a bare string. The insert without text
         // stays, with empty text. The size must hold before the entries are indexed.
         ASSERT_EQ(r.diff.size(), 2u);
         EXPECT_EQ(r.diff[0], (WritingCorrectionDiffPart{WritingDiffOp::insert, ""}));
         EXPECT_EQ(r.diff[1], (WritingCorrectionDiffPart{WritingDiffOp::delete_, "d"}));
       }},
      {"error_type fallback",
       {{"corrections", json::array({{{"original", "ein"}, {"error_type", "grammar"}}, 5})}},
       [](auto& r) {
         // The bare 5 is dropped without losing its neighbour, and the absent corrected text reads
         // as an empty string.
         ASSERT_EQ(r.corrections.size(), 1u);
         EXPECT_EQ(r.corrections[0].errorType, "grammar");
         EXPECT_EQ(r.corrections[0].corrected, "");
       }},
      {"snake texts",
       {{"corrected_text", "B"}, {"original_text", "A"}, {"points_addressed", "3"}},
       [](auto& r) {
         EXPECT_EQ(r.correctedText, "B");
         EXPECT_EQ(r.originalText, "A");
         EXPECT_EQ(r.pointsAddressed, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(WritingCorrectionPayloadMapper::fromPayload(c.in));
  }
  // Input that is not an object gives a default result instead of an exception, so a caller can
  // test isComplete() without catching anything first.
  for (const json& j : {json::array({1}), json("text"), json(3)}) {
    auto r = WritingCorrectionPayloadMapper::fromPayload(j);
    EXPECT_EQ(r, WritingCorrectionResult{});
    EXPECT_FALSE(r.isComplete());
    EXPECT_EQ(r.attemptId, "");
  }
}

TEST(WritingCorrectionReaders, StrictCacheReaderAndRoundTrip) {
  // Fills the fields with values that differ from their defaults, so that one lost in writing or
  // reading shows up in the comparison.
  WritingCorrectionResult r;
  r.attemptId = "a1";
  r.exerciseId = "e";
  r.status = "completed";
  r.score = 72;
  r.feedback = "Gut";
  r.correctedText = "Ich habe einen Fehler gemacht.";
  r.diff = {{WritingDiffOp::equal, "Ich habe "}, {WritingDiffOp::delete_, "ein"}, {WritingDiffOp::insert, "einen"}};
  r.corrections = {{"ein", "einen", "Akkusativ", "grammar"}};
  r.pointsAddressed = 3;
  auto written = r.toJson();
  EXPECT_EQ(written.begin().key(), "attemptId");
  EXPECT_EQ(WritingCorrectionResult::fromJson(json::parse(written.dump())), r);

  // A diff part without "op" reads as equal.
  EXPECT_EQ(WritingCorrectionDiffPart::fromJson({{"text", "x"}}).op, WritingDiffOp::equal);
  // FAIL() reports a reader that accepts the value, and an exception of another type would escape
  // this catch and fail the test too. The tolerant reader drops the same unknown operation
  // silently.
  try {
    WritingCorrectionDiffPart::fromJson({{"op", "replace"}, {"text", "x"}});
    FAIL() << "an unknown operation was read";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "`replace` is not one of the supported values: equal, delete, insert");
  }
  // Each record has one thing wrong. The score "72" is refused here although the tolerant reader
  // accepts it. The diff appears twice: once as an object where an array is expected, once as an
  // array holding a bare string.
  const json wrong[] = {
      {{"attemptId", 5}},
      {{"score", "72"}},
      {{"feedback", 1}},
      {{"diff", {{"op", "equal"}}}},
      {{"diff", json::array({"x"})}},
      {{"corrections", json::array({{{"original", 3}}})}},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.dump());
    // Any exception type will do for these; the type and the message are fixed just for the
    // unknown operation above.
    EXPECT_ANY_THROW(WritingCorrectionResult::fromJson(w));
  }
  // Strictness concerns the type, not the fraction: 72.9 is a number, so it is cut to 72 and not
  // refused.
  EXPECT_EQ(WritingCorrectionResult::fromJson({{"score", 72.9}}).score, 72);
  // The name carries the type as a prefix, so it is not the "insert" spelling that the JSON uses.
  EXPECT_EQ(writingDiffOpName(WritingDiffOp::insert), "WritingDiffOp.insert");
}

TEST(WritingCorrectionReaders, DerivedFlags) {
  WritingCorrectionResult r;
  // The flags follow the current fields, so the test changes one field at a time and asks again.
  r.diff = {{WritingDiffOp::equal, "a"}};
  r.correctedText = "   ";
  EXPECT_FALSE(r.hasCorrectedTextSection());
  EXPECT_FALSE(r.hasTrackChanges());  // diff parts with a blank corrected text
  r.correctedText = "a";
  EXPECT_TRUE(r.hasTrackChanges());
  // The text alone still earns its section, but tracked changes need diff parts and a corrected
  // text that is not blank.
  r.diff.clear();
  EXPECT_TRUE(r.hasCorrectedTextSection());
  EXPECT_FALSE(r.hasTrackChanges());
  EXPECT_FALSE(r.hasCorrectionsDetail());
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class WritingCorrectionCache : public sorvani::app::testing::StoreTest {};

TEST_F(WritingCorrectionCache, OneUndecodableCorrectionIsSkippedAlone) {
  // The outer key is the part and the inner key the attempt id. Part 1 mixes a readable record
  // with one whose operation is unknown and one that is a plain number; part 2 is not an object at
  // all.
  putText(
      WritingCorrectionStore::kKey,
      R"({"1":{"good":{"attemptId":"good","status":"completed","score":80,"feedback":"ok","diff":[],"corrections":[]},
                   "bad":{"attemptId":"bad","diff":[{"op":"replace"}]},
                   "odd":3},
               "2":"not an object"})");
  WritingCorrectionStore store(&prefs());
  auto good = run(store.getCorrection("good", "1"));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->score, 80);
  // A record that can't be decoded reads as absent. The exception of the strict reader must not
  // reach the caller or hide the good record beside it.
  EXPECT_FALSE(run(store.getCorrection("bad", "1")).has_value());
  WritingCorrectionResult next;
  next.attemptId = "new";
  run(store.saveCorrection("new", next, "1"));
  // Saving has to build on what is already stored under the part; a save that started from an
  // empty map would lose this record.
  EXPECT_TRUE(run(store.getCorrection("good", "1")).has_value());
  EXPECT_TRUE(run(store.getCorrection("new", "1")).has_value());
}

TEST(WritingPrepSessionRules, ReorderTable) {
  struct Case {
    int from, to;
    std::vector<std::string> want;
  };
  // The target index is counted before the item is taken out, so it names a gap from 0 to 3.
  // Moving 0 to 2 removes A, the gap slides to 1, and the result is B, A, C. Moving 1 to 2
  // therefore changes nothing, and moving 2 to 0 needs no shift. A source of 3 or -1, or a target
  // of 4, leaves the order alone.
  const Case cases[] = {
      {0, 3, {"B", "C", "A"}}, {0, 2, {"B", "A", "C"}}, {2, 0, {"C", "A", "B"}},  {1, 1, {"A", "B", "C"}},
      {1, 2, {"A", "B", "C"}}, {3, 0, {"A", "B", "C"}}, {-1, 0, {"A", "B", "C"}}, {1, 4, {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    // A fresh session for every row, so one move never builds on another.
    WritingPrepSession s({"A", "B", "C"}, 120, {"Betreff"}, "1");
    s.reorder(c.from, c.to);
    EXPECT_EQ(s.bulletOrder, c.want);
  }
}

TEST(WritingPrepSessionRules, ChecklistAndApplies) {
  WritingPrepSession s({"A"}, 90, {"Betreff", "Anrede"}, "1");
  s.toggleChecklist("Anrede");
  EXPECT_TRUE(s.isChecked("Anrede"));
  s.toggleChecklist("Anrede");
  EXPECT_FALSE(s.isChecked("Anrede"));
  EXPECT_FALSE(s.appliesTo("1"));  // not completed yet
  // Completion is one condition and the part id the other: the plan counts for part "1" from here
  // on, but never for part "2".
  s.complete();
  EXPECT_TRUE(s.appliesTo("1"));
  EXPECT_FALSE(s.appliesTo("2"));
  // An item is ticked by its text: a list that names it again shows it once.
  std::vector<std::string> grown;
  // Builds 20,000 entries out of two texts; the session must reduce them to two, in the order of
  // first appearance.
  for (int i = 0; i < 10000; ++i) grown.insert(grown.end(), {"Betreff", "Anrede"});
  EXPECT_EQ(WritingPrepSession({"A"}, 90, grown, "1").checklistItems, (std::vector<std::string>{"Betreff", "Anrede"}));
}

TEST(WritingPartList, TypeFromTaskAndImageFallback) {
  // The part 0 becomes 1 in both id and number. The blank instructions are passed over, so the
  // intro serves as the prompt. The duration is expected to be 30 whatever minutes the task names,
  // here 45.
  WritingExercisePayload p;
  p.part = 0;
  p.intro = "Intro";
  p.taskInstructions = "  ";
  p.writingDurationMinutes = 45;
  auto t = exerciseTypeFromWritingPayload(p);
  EXPECT_EQ(t.id, "1");
  EXPECT_EQ(t.part, 1);
  EXPECT_EQ(t.prompt, "Intro");
  EXPECT_EQ(t.durationMinutes, 30);
  // The fallback fills a type that has no image and leaves an image of its own untouched; the
  // order of the list stays the same.
  ExerciseType own;
  own.imagePath = "x.jpg";
  auto out = exerciseTypesWithModuleImageFallback({t, own});
  EXPECT_EQ(out[0].imagePath, kWritingModuleImageFallback);
  EXPECT_EQ(out[1].imagePath, "x.jpg");
}

}  // namespace

namespace {

// Random damage to real records: every reader of outside input either reads or refuses,
// never crashes or hangs. (Joins the shared fuzz targets once they exist.)
TEST(WritingReadersRobustness, MutatedRecordsNeverBreakTheReaders) {
  // One correction and one task, mixing key styles and numbers as text. Every reader gets the
  // damaged copies of both, so each also meets records of the other kind.
  const std::string seeds[] = {
      R"({"attemptId":"a","status":"completed","score":72,"feedback":"ok","corrected_text":"x","diff":[{"op":"equal","text":"x"}],"corrections":[{"original":"a","corrected":"b","error_type":"g"}]})",
      R"({"id":"t","part":"1","stimulus":{"heading":"h","contact":{"name":"n","lines":["l"]}},"bullet_points":["a",2],"prep_duration_seconds":"90"})",
  };
  // The fixed seed makes a failing round repeatable. Raw rng() values with a modulo are used
  // because the library's distributions may give other numbers on another platform.
  std::mt19937 rng(1234);
  // JSON punctuation, digits and the letters of true, false and null, so that an edit has a fair
  // chance of leaving text that still parses.
  const std::string alphabet = "{}[]\":,0123456789abcdeflnrstu-. \\";
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string s = seeds[round % 2];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length: inserting there appends, while erasing and overwriting
      // skip it. The added 1 also keeps the modulo from dividing by zero on an empty string.
      std::size_t pos = rng() % (s.size() + 1);
      switch (rng() % 3) {
        case 0: s.insert(pos, 1, alphabet[rng() % alphabet.size()]); break;
        case 1:
          if (pos < s.size()) s.erase(pos, 1);
          break;
        default:
          if (pos < s.size()) s[pos] = alphabet[rng() % alphabet.size()];
          break;
      }
    }
    // With exceptions turned off, text that does not parse comes back as a discarded value, and
    // the round ends there.
    auto j = json::parse(s, nullptr, false);
    if (j.is_discarded()) continue;
    ++parsed;
    (void)WritingCorrectionPayloadMapper::fromPayload(j);
    (void)WritingExercisePayloadMapper::fromJson(j);
    // Refusing by exception is allowed just for the strict reader. The two tolerant calls stand
    // outside the try, so a throw from them fails the test.
    try {
      (void)WritingCorrectionResult::fromJson(j);
    } catch (const std::exception&) {
    }
  }
  // Guards the test itself: if almost no damaged text parsed, the readers would hardly run and the
  // loop would prove nothing.
  EXPECT_GT(parsed, 100);
}

}  // namespace
