// The exam-day, grammar and vocabulary stores.

#include <string>
#include <variant>
#include <vector>

#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/features/vocab/data/vocab_local_storage.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/timer.h"
#include "store_fixture.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// --- exam day ---

class ExamDayStoreTest : public StoreTest {};

// Both sessions must come back equal to what was saved, although the stored form differs from the
// input: unset dates and ids are left out, the key "id" becomes "sessionId", and times are written
// in UTC. 10:00 at +02:00 is stored as 08:00 with a Z, and the 250 ms of the closing time are
// kept.
TEST_F(ExamDayStoreTest, SessionsAreWrittenWithOnlyTheFieldsThatAreSet) {
  ExamDayLocalStorage store;
  ExamSessionSummary bare;
  bare.sessionId = "s1";
  bare.name = "Mock";
  bare.level = "B1";
  bare.status = ExamSessionStatus::open;
  auto full = ExamSessionSummary::fromJson({{"id", "s2"},
                                            {"status", "SCHEDULED"},
                                            {"opensAt", "2025-03-01T10:00:00+02:00"},
                                            {"closesAt", "2025-03-01T12:30:00.250Z"},
                                            {"attemptId", "att"},
                                            {"gradingTier", "AI"}});
  run(store.replaceSessions({bare, full}));

  auto list = stored(ExamDayLocalStorage::kSessionsKey);
  // The keys are gathered in stored order, so the comparison fixes the order of the fields as well
  // as which ones are present.
  std::vector<std::string> keys;
  for (auto& [k, v] : list[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "name", "level", "status", "gradingTier"}));
  // The tier was not set on this session, yet it is written with its default of MANUAL, unlike the
  // optional fields.
  EXPECT_EQ(list[0]["gradingTier"], "MANUAL");
  EXPECT_EQ(list[1]["opensAt"], "2025-03-01T08:00:00.000Z");  // converted to UTC
  EXPECT_EQ(list[1]["closesAt"], "2025-03-01T12:30:00.250Z");
  EXPECT_EQ(list[1]["status"], "SCHEDULED");
  EXPECT_EQ(list[1]["gradingTier"], "AI");
  EXPECT_EQ(run(store.getSessions()), (std::vector<ExamSessionSummary>{bare, full}));
}

// The element 4 is skipped without hurting the others. An unknown status reads as closed, so a
// value the client does not know cannot make a session look open. An object in place of the list
// gives no sessions.
TEST_F(ExamDayStoreTest, SessionListReadRules) {
  ExamDayLocalStorage store;
  putText(ExamDayLocalStorage::kSessionsKey, R"([{"sessionId": "a"}, 4, {"id": "b", "status": "weird"}])");
  auto sessions = run(store.getSessions());
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[1].sessionId, "b");
  EXPECT_EQ(sessions[1].status, ExamSessionStatus::closed);
  putText(ExamDayLocalStorage::kSessionsKey, "{}");
  EXPECT_TRUE(run(store.getSessions()).empty());
}

// One attempt id holds one state: saving the released result replaces the awaiting entry of a1.
// Entries that match neither state completely read as if nothing were stored.
TEST_F(ExamDayStoreTest, ResultStates) {
  ExamDayLocalStorage store;
  run(store.saveResultAwaiting("a1"));
  EXPECT_TRUE(std::holds_alternative<ExamResultAwaitingRelease>(*run(store.getResultQuery("a1"))));

  // The input mixes forms the reader has to accept: the second section has its part number as text
  // and no points, which gives 2 and an unset value, and the null among the awaited skills becomes
  // an empty string.
  auto result = ExamResult::fromJson(
      {{"attemptId", "a1"},
       {"releasedAt", "2025-04-01T09:00:00Z"},
       {"sections",
        {{{"skill", "LESEN"}, {"teil", 1}, {"points", 4.5}, {"maxPoints", 5}}, {{"skill", "HOEREN"}, {"teil", "2"}}}},
       {"written", {{"points", 40}, {"maxPoints", 75}, {"percent", 53.3}, {"passed", false}}},
       {"oral", "absent"},
       {"outcome", "FAILED"},
       {"awaiting", {"SPRECHEN", nullptr}}});
  run(store.saveResultReleased("a1", result));
  auto query = run(store.getResultQuery("a1"));
  ASSERT_TRUE(query && std::holds_alternative<ExamResultReleased>(*query));
  EXPECT_EQ(std::get<ExamResultReleased>(*query).result, result);
  EXPECT_EQ(result.sections[1].teil, 2);
  EXPECT_FALSE(result.sections[1].points);
  EXPECT_EQ(result.awaiting, (std::vector<std::string>{"SPRECHEN", ""}));

  putText(
      ExamDayLocalStorage::kResultQueriesKey,
      R"({"r": {"status": "released"}, "x": {"status": "other"}, "y": 5, "z": {"status": "released", "result": []}})");
  // In turn: released without a result, an unknown status, an entry that is no object, a result
  // that is no object, and an id that is not there. None of them may throw or pass as a released
  // result.
  for (const char* id : {"r", "x", "y", "z", "missing"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(run(store.getResultQuery(id)));
  }
  run(store.clearAll());
  EXPECT_TRUE(prefs().keys().empty());
}

// --- grammar ---

GrammarDailyTopic topic(std::string id, int day) {
  GrammarDailyTopic t;
  t.id = std::move(id);
  // The day number goes into indexInEpoch; the scope and freshness checks compare it as the day.
  t.indexInEpoch = day;
  t.title = "Dativ";
  t.examples = {{"mit dem Bus", "en bus"}};
  return t;
}

GrammarDailyExercise exercise(std::string id) {
  GrammarDailyExercise e;
  e.id = std::move(id);
  e.prompt = "?";
  e.options = std::vector<std::string>{"a", "b"};
  e.kind = GrammarExerciseKind::mcq;
  // Deliberately different from locked, the status that the day cache gives when none is stored. A
  // round trip that lost the status would therefore show up as a difference.
  e.status = GrammarExerciseStatus::unlocked;
  return e;
}

class GrammarStoresTest : public StoreTest {};

// The scope is one text made of topic, day and language, "t1|5|de" at first. The first call only
// records it, a call with the same scope changes nothing, and a different scope removes the day
// record and stores the new text.
TEST_F(GrammarStoresTest, EnsureScope) {
  GrammarDailyOfTheDayLocalStorage store;
  run(store.save("2025-01-02", {exercise("e1")}, "de", topic("t1", 5)));
  // No scope stored yet: the record stays.
  run(store.ensureScope(5, "de", "t1"));
  EXPECT_EQ(prefs().getString(GrammarDailyOfTheDayLocalStorage::kScopeKey), "t1|5|de");
  EXPECT_TRUE(run(store.read()));
  run(store.ensureScope(5, "de", "t1"));
  EXPECT_TRUE(run(store.read()));

  struct Change {
    std::int64_t day;
    const char* lang;
    const char* topicId;
  };
  // Compared with the scope stored just before, each round changes one component: first the day
  // from 5 to 6, then the language from de to fr, then the topic from t1 to t2. Each of them alone
  // must be enough to drop the record.
  for (auto c : {Change{6, "de", "t1"}, Change{6, "fr", "t1"}, Change{6, "fr", "t2"}}) {
    // Every round needs a fresh record, since the one before has just been dropped and the check
    // would otherwise pass on an empty store.
    run(store.save("2025-01-02", {}, "de", topic("t1", 5)));
    run(store.ensureScope(c.day, c.lang, c.topicId));
    EXPECT_FALSE(run(store.read()));
    EXPECT_EQ(prefs().getString(GrammarDailyOfTheDayLocalStorage::kScopeKey),
              GrammarDailyOfTheDayLocalStorage::scopeText(c.topicId, c.day, c.lang));
  }
}

// Saving a topic again updates the calendar date and keeps the exercises already loaded, so they
// need not be fetched twice. With another language the exercises no longer fit: the list is
// emptied and exercisesLoaded goes back to false, which tells an unloaded list from one that is
// really empty.
TEST_F(GrammarStoresTest, SaveTopicKeepsExercisesOnlyForTheSameTopicDayAndLanguage) {
  GrammarDailyOfTheDayLocalStorage store;
  run(store.save("2025-01-02", {exercise("e1")}, "de", topic("t1", 5)));
  run(store.saveTopic("2025-01-03", "de", topic("t1", 5)));
  auto same = run(store.read());
  ASSERT_TRUE(same);
  EXPECT_EQ(same->exercises.size(), 1u);
  EXPECT_TRUE(same->exercisesLoaded);
  EXPECT_EQ(same->calendarDate, "2025-01-03");

  run(store.saveTopic("2025-01-03", "en", topic("t1", 5)));
  auto other = run(store.read());
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->exercises.empty());
  EXPECT_FALSE(other->exercisesLoaded);
}

// A day's records are kept whole however large: no cap drops them.
TEST_F(GrammarStoresTest, DayCachesKeepLargeRecordsWhole) {
  // 3000 exercises with an explanation of 200 characters each come to at least 600,000 characters
  // in one record.
  std::vector<GrammarDailyExercise> many;
  for (int i = 0; i < 3000; ++i) {
    many.push_back(exercise("e" + std::to_string(i)));
    many.back().explanationFr = std::string(200, 'x');
  }
  GrammarDailyOfTheDayLocalStorage day;
  run(day.save("2025-01-02", many, "de", topic("t1", 5)));
  auto kept = run(day.read());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->exercises.size(), many.size());
  auto big = topic("t1", 5);
  // The topic now holds 3000 examples of 200 characters, in the same record as the exercises saved
  // before.
  big.examples.assign(3000, GrammarExample{std::string(100, 'd'), std::string(100, 'f')});
  run(day.saveTopic("2025-01-02", "de", big));
  kept = run(day.read());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->topic.examples.size(), 3000u);

  GrammarDailyPracticeLocalStorage practice;
  // The small record for hard is saved first, so a cache that made room for the large one by
  // dropping older entries would lose it and fail the last check.
  run(practice.save("2025-01-02", "hard", {exercise("e2")}, "de"));
  run(practice.save("2025-01-02", "easy", many, "de"));
  auto easy = run(practice.read("easy"));
  ASSERT_TRUE(easy);
  EXPECT_EQ(easy->exercises.size(), many.size());
  EXPECT_TRUE(run(practice.read("hard")));
}

// The record lacks lang, topicId and day at its top level: the language falls back to fr, and the
// other two come from the topic itself, t9 and 4. The empty notes read as unset, the text "true"
// does not count as the boolean true, and the exercise 3 is skipped because it is no object.
TEST_F(GrammarStoresTest, DayCacheReadDefaultsAndFreshness) {
  putText(GrammarDailyOfTheDayLocalStorage::kCacheKey,
          R"({"calendarDate": "2025-01-02", "topic": {"id": "t9", "day": 4, "notes": ""},
              "exercises": [{"id": 1, "options": ["x", 2]}, {"id": "cloze"}, 3], "exercisesLoaded": "true"})");
  GrammarDailyOfTheDayLocalStorage store;
  auto c = run(store.read());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->lang, "fr");
  EXPECT_EQ(c->topicId, "t9");
  EXPECT_EQ(c->day, 4);
  EXPECT_FALSE(c->topic.notes);
  EXPECT_FALSE(c->exercisesLoaded);
  ASSERT_EQ(c->exercises.size(), 2u);
  // Numbers are taken as text here, in the id as well as in the second option. The kind is derived
  // when it is missing: an exercise with options is multiple choice, one without them is cloze.
  EXPECT_EQ(c->exercises[0].id, "1");
  EXPECT_EQ(c->exercises[0].options, (std::vector<std::string>{"x", "2"}));
  EXPECT_EQ(c->exercises[0].kind, GrammarExerciseKind::mcq);
  EXPECT_EQ(c->exercises[0].status, GrammarExerciseStatus::locked);
  EXPECT_EQ(c->exercises[1].kind, GrammarExerciseKind::cloze);

  // Date and language must both match. The topic id is compared only when the caller passes one.
  EXPECT_TRUE(c->isFreshFor("2025-01-02", "fr"));
  EXPECT_TRUE(c->isFreshFor("2025-01-02", "fr", std::string("t9")));
  EXPECT_FALSE(c->isFreshFor("2025-01-02", "fr", std::string("t8")));
  EXPECT_FALSE(c->isFreshFor("2025-01-03", "fr"));

  // Two of these are valid objects that still miss something essential: in one the topic is a
  // number, in the other there is no topic. They read as no record, like the broken texts.
  for (const char* text : {"", "{bad", "[]", R"({"topic": 3})", R"({"calendarDate": "x"})"}) {
    SCOPED_TRACE(text);
    putText(GrammarDailyOfTheDayLocalStorage::kCacheKey, text);
    EXPECT_FALSE(run(store.read()));
  }
}

// The fields are set to values other than their defaults, so one that is not written or not read
// back makes the comparison fail. The key list also fixes the stored order of the top-level
// fields.
TEST_F(GrammarStoresTest, TopicAndExerciseRoundTrip) {
  GrammarDailyOfTheDayLocalStorage store;
  auto t = topic("t1", 7);
  t.notes = "Merke";
  t.lessonCompleted = true;
  t.nextExerciseIndex = 2;
  auto e = exercise("e1");
  e.promptDe = "Frage";
  e.difficulty = "hard";
  e.index = 4;
  e.explanationFr = "parce que";
  e.status = GrammarExerciseStatus::completed;
  run(store.save("2025-02-02", {e}, "de", t));
  auto c = run(store.read());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->topic, t);
  EXPECT_EQ(c->exercises, std::vector<GrammarDailyExercise>{e});
  std::vector<std::string> keys;
  auto record = stored(GrammarDailyOfTheDayLocalStorage::kCacheKey);
  for (auto& [k, v] : record.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"calendarDate", "lang", "topicId", "day", "topic", "exercises",
                                            "exercisesLoaded"}));
}

// Both caches share this reader and pass the status to use when none is stored: locked for the
// day, unlocked for practice.
TEST_F(GrammarStoresTest, ExerciseReadRules) {
  struct Case {
    const char* json;
    GrammarExerciseKind kind;
    GrammarExerciseStatus dayStatus, practiceStatus;
    std::string explanation;
  };
  // The fallback applies only to a missing status; an unknown one such as "weird" reads as locked
  // in both caches. A stored kind is read without regard to case and wins over the options, so
  // "CLOZE" with options stays cloze. Where both explanation fields exist, explanation wins over
  // explanationFr, which gives e1.
  const std::vector<Case> cases = {
      {R"({"options": ["a"]})", GrammarExerciseKind::mcq, GrammarExerciseStatus::locked,
       GrammarExerciseStatus::unlocked, ""},
      {R"({})", GrammarExerciseKind::cloze, GrammarExerciseStatus::locked, GrammarExerciseStatus::unlocked, ""},
      {R"({"kind": "CLOZE", "options": ["a"], "status": "completed"})", GrammarExerciseKind::cloze,
       GrammarExerciseStatus::completed, GrammarExerciseStatus::completed, ""},
      {R"({"kind": "other", "status": "weird", "explanation": "e1", "explanationFr": "e2"})",
       GrammarExerciseKind::cloze, GrammarExerciseStatus::locked, GrammarExerciseStatus::locked, "e1"},
      {R"({"status": "unlocked", "explanationFr": "e2"})", GrammarExerciseKind::cloze, GrammarExerciseStatus::unlocked,
       GrammarExerciseStatus::unlocked, "e2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto j = StoreJson::parse(c.json);
    auto day = grammarExerciseFromCacheJson(j, GrammarExerciseStatus::locked);
    auto practice = grammarExerciseFromCacheJson(j, GrammarExerciseStatus::unlocked);
    EXPECT_EQ(day.kind, c.kind);
    EXPECT_EQ(day.status, c.dayStatus);
    EXPECT_EQ(practice.status, c.practiceStatus);
    EXPECT_EQ(day.explanationFr, c.explanation);
  }
}

// Each difficulty has its own entry, and saving one leaves the other in place. An entry with no
// exercises still counts as stored, so hard is found while medium is not.
TEST_F(GrammarStoresTest, PracticeCache) {
  GrammarDailyPracticeLocalStorage store;
  auto e = exercise("p1");
  run(store.save("2025-01-02", "easy", {e}, "en"));
  run(store.save("2025-01-02", "hard", {}, "en"));
  auto easy = run(store.read("easy"));
  ASSERT_TRUE(easy);
  EXPECT_EQ(easy->exercises, std::vector<GrammarDailyExercise>{e});
  EXPECT_TRUE(easy->isFreshFor("2025-01-02", "easy", "en"));
  EXPECT_FALSE(easy->isFreshFor("2025-01-02", "easy", "de"));
  EXPECT_TRUE(run(store.read("hard")));
  EXPECT_FALSE(run(store.read("medium")));

  // An empty difficulty makes an entry unreadable and so does a number in its place, but missing
  // exercises do not: medium is returned, with fr as its language.
  putText(GrammarDailyPracticeLocalStorage::kKey,
          R"({"easy": {"difficulty": "", "exercises": []}, "hard": 5, "medium": {"difficulty": "medium"}})");
  EXPECT_FALSE(run(store.read("easy")));
  EXPECT_FALSE(run(store.read("hard")));
  auto medium = run(store.read("medium"));
  ASSERT_TRUE(medium);
  EXPECT_EQ(medium->lang, "fr");
}

// New attempts go to the front, so b comes before a. Unlike the caches, this store reports
// undecodable text as an error: append must fail before it writes, or the new attempt would
// replace a history that might still be recovered. Valid JSON of another shape, an object, reads
// as empty.
TEST_F(GrammarStoresTest, DailyAttemptsFailOnUndecodableData) {
  GrammarDailyAttemptsLocalStorage store;
  run(store.append(attempt("a")));
  run(store.append(attempt("b")));
  auto list = run(store.load());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "b");

  putText(GrammarDailyAttemptsLocalStorage::kKey, "[oops");
  EXPECT_ANY_THROW(run(store.load()));
  EXPECT_ANY_THROW(run(store.append(attempt("c"))));
  EXPECT_EQ(prefs().getString(GrammarDailyAttemptsLocalStorage::kKey), "[oops");  // nothing written
  putText(GrammarDailyAttemptsLocalStorage::kKey, R"({"a": 1})");
  EXPECT_TRUE(run(store.load()).empty());
  putText(GrammarDailyAttemptsLocalStorage::kKey, R"([{"id": "a", "score": "x"}])");
  EXPECT_ANY_THROW(run(store.load()));
}

// Attempt and result are filed together under the attempt id. Saving b again replaces both and
// keeps its first position, so the list stays at two with b in front. A missing key is an empty
// history.
TEST_F(GrammarStoresTest, QcmHistory) {
  GrammarQcmHistoryLocalStorage<TestRecord> store;
  EXPECT_TRUE(run(store.attempts()).empty());
  run(store.save(attempt("b"), {"rb"}));
  run(store.save(attempt("a"), {"ra"}));
  run(store.save(attempt("b", "2025"), {"rb2"}));
  auto list = run(store.attempts());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "b");  // stored order, not sorted
  EXPECT_EQ(list[0].date, "2025");
  EXPECT_EQ(run(store.result("b")), TestRecord{"rb2"});
  EXPECT_EQ(run(store.result("zz")), std::nullopt);

  // Text that is present but unusable is an error for all three operations, the empty text
  // included; only an absent key counts as no history.
  for (const char* text : {"", "{bad", "[]"}) {
    SCOPED_TRACE(text);
    putText(GrammarQcmHistoryLocalStorage<TestRecord>::kKey, text);
    EXPECT_ANY_THROW(run(store.attempts()));
    EXPECT_ANY_THROW(run(store.result("a")));
    EXPECT_ANY_THROW(run(store.save(attempt("a"), {"r"})));
  }
  // The list needs every entry and fails on the 3, while result looks only at the entry asked for
  // and still succeeds.
  putText(GrammarQcmHistoryLocalStorage<TestRecord>::kKey, R"({"a": {"result": {"value": "r"}}, "b": 3})");
  EXPECT_ANY_THROW(run(store.attempts()));
  EXPECT_EQ(run(store.result("a")), TestRecord{"r"});
  // An unknown id gives nullopt, but an entry that exists without its result is damaged data and
  // throws.
  putText(GrammarQcmHistoryLocalStorage<TestRecord>::kKey, R"({"a": {"attempt": {"id": "a"}}})");
  EXPECT_ANY_THROW(run(store.result("a")));
}

// The share is rounded to the nearest percent: 1 of 8 is 12.5 and gives 13. An index past the end
// is capped, so 5 of 3 gives 100, and a total of 0 gives 0 instead of dividing by it.
TEST_F(GrammarStoresTest, QcmProgress) {
  GrammarQcmProgressLocalStorage store;
  struct Case {
    std::int64_t next, total;
    int percent;
  };
  for (auto c : {Case{1, 8, 13}, Case{3, 3, 100}, Case{5, 3, 100}, Case{1, 0, 0}, Case{1, 2, 50}, Case{0, 7, 0}}) {
    run(store.setNextIndex("1", c.next));
    EXPECT_EQ(run(store.progressPercent("1", c.total)), c.percent) << c.next << "/" << c.total;
  }
  // Stored indexes are read leniently: the text "4" gives 4 and 2.9 is cut to 2, while true, a
  // text that is no number and a missing level all give 0.
  putText(GrammarQcmProgressLocalStorage::kProgressKey, R"({"1": "4", "2": true, "3": 2.9, "4": "x"})");
  EXPECT_EQ(run(store.nextIndex("1")), 4);
  EXPECT_EQ(run(store.nextIndex("2")), 0);
  EXPECT_EQ(run(store.nextIndex("3")), 2);
  EXPECT_EQ(run(store.nextIndex("4")), 0);
  EXPECT_EQ(run(store.nextIndex("5")), 0);

  // Marking level 2 a second time must neither add it twice nor move it, so the list shows the
  // order in which the levels were first completed.
  run(store.markLevelCompleted("2"));
  run(store.markLevelCompleted("1"));
  run(store.markLevelCompleted("2"));
  EXPECT_EQ(run(store.completedLevelIds()), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(prefs().getStringList(GrammarQcmProgressLocalStorage::kCompletedLevelsKey),
            (std::vector<std::string>{"2", "1"}));
  run(store.clearAll());
  EXPECT_TRUE(prefs().keys().empty());
}

// The first limit, 200 ms, is how long a write waits for the one before it; the second, 10 s, is
// how long an operation itself may run. The first write never ends, so the second can start only
// because the waiting limit runs out.
TEST(SerialWriteChain, WaitsForThePreviousWriteAtMostItsLimit) {
  SerialWriteChain chain(200ms, 10s);
  async::Completer<void> never;
  bool secondRan = false;
  async::spawn(chain.run([never]() -> async::Task<void> { co_await never.wait(); }));
  async::spawn(chain.run([&secondRan]() -> async::Task<void> {
    secondRan = true;
    co_return;
  }));
  // Runs what is ready now without waiting for timers, to show that the second write really does
  // queue behind the first.
  async::drainPending();
  EXPECT_FALSE(secondRan);
  // The 5 s allowed here are less than the operation limit of 10 s, so the test cannot pass by way
  // of the first write timing out.
  EXPECT_TRUE(async::runUntil([&] { return secondRan; }, 5s));
}

TEST(SerialWriteChain, TimesOutALongOperationAndDropsWritesOfAnEndedSession) {
  // The limits are swapped against the test above: nothing stands in front, so only the 100 ms for
  // the operation itself can end this run.
  SerialWriteChain chain(10s, 100ms);
  async::Completer<void> slow;
  EXPECT_THROW(async::runUntilDone(chain.run([slow]() -> async::Task<void> { co_await slow.wait(); })),
               WriteTimeoutError);
  slow.complete();

  // A write queued behind a slow one whose session ends while it waits never runs.
  SerialWriteChain chain2(10s, 10s);
  // The copy captured by the first operation shares its state with this object, so completing the
  // gate below releases that operation.
  async::Completer<void> gate;
  bool ran = false;
  async::spawn(chain2.run([gate]() -> async::Task<void> { co_await gate.wait(); }));
  bool dropped = false;
  // The flags and the chain are passed as pointers, so the coroutine frame holds them itself and
  // does not depend on a closure.
  auto second = [](SerialWriteChain* c, bool* ran, bool* dropped) -> async::Task<void> {
    std::function<async::Task<void>()> op = [ran]() -> async::Task<void> {
      *ran = true;
      co_return;
    };
    try {
      co_await c->run(std::move(op));
    } catch (const SessionEndedError&) {
      *dropped = true;
    }
  };
  async::spawn(second(&chain2, &ran, &dropped));
  // The order matters: the second write has to be queued before the epoch advances and must still
  // be waiting when it does. Queued afterwards, it would belong to the new session and be allowed
  // to run. The gate opens last, so the session check has to happen when the turn comes and not
  // only at queueing.
  advanceSessionEpoch();
  gate.complete();
  EXPECT_TRUE(async::runUntil([&] { return dropped; }, 5s));
  EXPECT_FALSE(ran);
}

TEST_F(GrammarStoresTest, DayCacheWriteWhosePredecessorNeverCompletesStartsAfterFourSeconds) {
  // The default chain of a store object (4 s wait, 4 s limit), shared with the test so that
  // a write that never finishes can be put in front.
  async::Completer<void> never;
  SerialWriteChain chain;
  GrammarDailyOfTheDayLocalStorage chained(nullptr, chain);
  // This has to be started before the save, which then finds a predecessor that does not finish.
  async::spawn(chain.run([never]() -> async::Task<void> { co_await never.wait(); }));
  bool saved = false;
  auto save = [](GrammarDailyOfTheDayLocalStorage* s, bool* saved) -> async::Task<void> {
    co_await s->save("2025-01-01", {}, "de", topic("t", 1));
    *saved = true;
  };
  async::spawn(save(&chained, &saved));
  // Neither the flag nor the key may be there yet: the store must not touch the preferences before
  // its turn comes.
  async::drainPending();
  EXPECT_FALSE(saved);
  EXPECT_FALSE(prefs().containsKey(GrammarDailyOfTheDayLocalStorage::kCacheKey));
  // The 10 s leave ample room beyond the 4 s wait, so a slow machine does not fail the test.
  EXPECT_TRUE(async::runUntil([&] { return saved; }, 10s));
  EXPECT_TRUE(prefs().containsKey(GrammarDailyOfTheDayLocalStorage::kCacheKey));
}

// --- vocabulary ---

class VocabStoreTest : public StoreTest {};

// A pending change is one made on the device that still has to reach the server, so the remote
// status must not undo it. Words that are not pending take the remote status, and unknown ones are
// added.
TEST_F(VocabStoreTest, MergeNeverOverwritesAPendingChange) {
  VocabLocalStorage store;
  run(store.setProgress("w1", "learning"));
  run(store.setPending("w1", "learning"));
  run(store.setProgress("w2", "known"));
  auto before = prefs().getString(VocabLocalStorage::kProgressKey);

  // Remote "known" for a pending word, and a status equal to the stored one: nothing written.
  run(store.mergeRemoteProgress({{"w1", "known"}, {"w2", "known"}}));
  EXPECT_EQ(prefs().getString(VocabLocalStorage::kProgressKey), before);

  // w2 moves from known to learning because nothing is pending for it; w3 is new.
  run(store.mergeRemoteProgress({{"w3", "learning"}, {"w2", "learning"}}));
  EXPECT_EQ(run(store.readProgress()), (VocabStatusMap{{"w1", "learning"}, {"w2", "learning"}, {"w3", "learning"}}));
}

// The status sent is compared with the pending one before removal. If the word was changed again
// while an older status was on its way, confirming the old one must leave the newer change waiting
// to be sent.
TEST_F(VocabStoreTest, RemovePendingOnlyForTheSentStatus) {
  VocabLocalStorage store;
  run(store.setPending("w1", "known"));
  run(store.removePending("w1", "learning"));
  EXPECT_EQ(run(store.readPending()), (VocabStatusMap{{"w1", "known"}}));
  run(store.removePending("w1", "known"));
  EXPECT_TRUE(run(store.readPending()).empty());
}

TEST_F(VocabStoreTest, WeekRecord) {
  VocabLocalStorage store;
  // The fraction .123456 uses all six digits, so a time cut to milliseconds would not compare
  // equal after reading.
  auto fetched = DateTime(std::chrono::seconds(1'700'000'000)) + std::chrono::microseconds(123'456);
  run(store.saveWeek({{"nouns", Json::array({{{"id", "n1"}}})}}, fetched, "de"));
  auto week = run(store.readWeek());
  ASSERT_TRUE(week);
  EXPECT_EQ(week->fetchedAt, fetched);
  EXPECT_EQ(week->lang, "de");
  EXPECT_EQ(week->payload["nouns"][0]["id"], "n1");
  // The last character is the final digit of the microseconds, which proves that neither a Z nor
  // an offset follows it.
  EXPECT_EQ(stored(VocabLocalStorage::kWeekKey)["fetchedAt"].get<std::string>().back(), '6');  // local, no zone

  putText(VocabLocalStorage::kWeekKey, R"({"fetchedAt": "2025-01-01T10:00:00", "payload": {}})");
  EXPECT_EQ(run(store.readWeek())->lang, "fr");
  // A date that cannot be parsed, a missing payload and a payload that is no object each make the
  // record unusable, since only the language has a fallback.
  for (const char* text : {R"({"fetchedAt": "yesterday", "payload": {}})", R"({"fetchedAt": "2025-01-01T10:00:00"})",
                           R"({"fetchedAt": "2025-01-01T10:00:00", "payload": []})", "[]", "{bad"}) {
    SCOPED_TRACE(text);
    putText(VocabLocalStorage::kWeekKey, text);
    EXPECT_FALSE(run(store.readWeek()));
  }
}

TEST_F(VocabStoreTest, MapsAndQuizAttempts) {
  VocabLocalStorage store;
  // A status that is no text is turned into text instead of being dropped, so 2 reads as "2". A
  // whole map of the wrong shape, as in the pending one below, reads as empty.
  putText(VocabLocalStorage::kProgressKey, R"({"w1": 2, "w2": "known"})");
  EXPECT_EQ(run(store.readProgress()), (VocabStatusMap{{"w1", "2"}, {"w2", "known"}}));
  putText(VocabLocalStorage::kPendingKey, "[1]");
  EXPECT_TRUE(run(store.readPending()).empty());

  run(store.appendQuizAttempt(attempt("q1")));
  EXPECT_EQ(stored(VocabLocalStorage::kQuizAttemptsKey).size(), 1u);
  // The newer attempt goes in front, so q2 becomes the first entry. An element that is no object
  // is skipped, as the list with the 3 shows.
  run(store.appendQuizAttempt(attempt("q2")));
  auto quiz = run(store.readQuizAttempts());
  ASSERT_EQ(quiz.size(), 2u);
  EXPECT_EQ(quiz[0].id, "q2");
  putText(VocabLocalStorage::kQuizAttemptsKey, R"([{"id": "a"}, 3])");
  EXPECT_EQ(run(store.readQuizAttempts()).size(), 1u);

  // With the week stored, all four keys used by these tests exist, progress, pending, quiz
  // attempts and week, so the empty key list shows that clearAll covers each of them.
  run(store.saveWeek(Json::object(), nowMicros(), "fr"));
  run(store.clearAll());
  EXPECT_TRUE(prefs().keys().empty());
}

}  // namespace
}  // namespace sorvani::app::testing
