// The five module attempt stores, their buckets and the history helpers; the offline
// submit queue.

#include <functional>
#include <string>
#include <vector>

#include "app/storage/attempt_store_helpers.h"
#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "store_fixture.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;

// Keeps the order and the duplicates of the attempts, so one comparison with a literal list checks
// the order, the count and repeated entries together.
std::vector<std::string> ids(const std::vector<ExerciseAttempt>& attempts) {
  std::vector<std::string> out;
  for (const auto& a : attempts) out.push_back(a.id);
  return out;
}

// Replaces the history of `parts` parts one after the other; gives how many times the stored
// text changed meanwhile.
async::Task<int> replaceEach(std::function<async::Task<void>(std::string, std::vector<ExerciseAttempt>)> replace,
                             std::string key, prefs::PreferenceStore& p, int parts) {
  // A missing key counts as size 0, which is also the starting value of last, so a history that is
  // still held back and not stored yet counts as no write.
  int writes = 0;
  std::size_t last = 0;
  for (int i = 0; i < parts; ++i) {
    // The score stays between 0 and 99 however many parts there are: part 999 gets the attempt
    // a999 with score 99.
    std::vector<ExerciseAttempt> list{attempt("a" + std::to_string(i), "2026-01-02", i % 100)};
    // The replacement is awaited before the size is read, so the parts run strictly one after the
    // other and a write made during this step is seen in this step.
    co_await replace("t" + std::to_string(i), std::move(list));
    // The size stands in for the text itself. Every part adds an entry of its own to the map, so a
    // value written again after more parts is longer than the one seen before.
    const auto size = p.getString(key).value_or("").size();
    if (size != last) ++writes;
    last = size;
  }
  co_return writes;
}

class AttemptStoresTest : public StoreTest {};

// The second upsert names the same part and id, so it merges into the first record. Counts and
// score are taken from the newer call (3 of 5 becomes 4 of 6, 60 becomes 80), while answers,
// answerKey and timed, which that call leaves out, keep their earlier values.
TEST_F(AttemptStoresTest, ListeningUpdateWithoutReviewKeepsAnswersAndKey) {
  ListeningAttemptsLocalStorage store;
  run(store.upsertAttempt({.teilId = "1",
                           .attempt = attempt("a1", "2024-05-01T10:00:00.000Z", 60),
                           .answers = {{"q1", "A"}},
                           .answerKey = {{"q1", "B"}},
                           .correctCount = 3,
                           .totalQuestions = 5,
                           .timed = true}));
  // The save step brings no review data and other counts.
  run(store.upsertAttempt({.teilId = "1",
                           .attempt = attempt("a1", "2024-05-01T10:00:00.000Z", 80, "gut"),
                           .correctCount = 4,
                           .totalQuestions = 6}));

  auto detail = run(store.getAttemptDetail("1", "a1"));
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->answers, (TextMap{{"q1", "A"}}));
  EXPECT_EQ(detail->answerKey, (TextMap{{"q1", "B"}}));
  EXPECT_EQ(detail->correctCount, 4);
  EXPECT_EQ(detail->totalQuestions, 6);
  EXPECT_TRUE(detail->timed);
  EXPECT_EQ(detail->attempt.score, 80);
  // A single entry shows that the upsert matched on the id a1; an append would have left two.
  EXPECT_EQ(run(store.getAttempts("1")).size(), 1u);
}

// Four records stand for the cases a replacement must tell apart: one that the server also has,
// one with answers and key, one with answers but no key, and one with neither. Only the first two
// may be left, and the server's new score of 90 must not cost its record the review stored
// earlier.
TEST_F(AttemptStoresTest, ListeningReplaceKeepsOnlyLocalAttemptsWithAReview) {
  ListeningAttemptsLocalStorage store;
  run(store.upsertAttempt({.teilId = "2",
                           .attempt = attempt("server", "2024-05-02"),
                           .answers = {{"q", "A"}},
                           .answerKey = {{"q", "A"}},
                           .correctCount = 1,
                           .totalQuestions = 1}));
  run(store.upsertAttempt({.teilId = "2",
                           .attempt = attempt("local-full", "2024-05-03"),
                           .answers = {{"q", "B"}},
                           .answerKey = {{"q", "A"}},
                           .correctCount = 0,
                           .totalQuestions = 1}));
  // Answers alone are not a complete review: without the key this record goes at the replacement,
  // although it holds what was chosen.
  run(store.upsertAttempt({.teilId = "2",
                           .attempt = attempt("local-no-key", "2024-05-04"),
                           .answers = {{"q", "B"}},
                           .correctCount = 0,
                           .totalQuestions = 1}));
  run(store.upsertAttempt(
      {.teilId = "2", .attempt = attempt("local-bare", "2024-05-05"), .correctCount = 0, .totalQuestions = 1}));

  run(store.replaceAttempts("2", {attempt("server", "2024-05-02", 90)}));

  // The qualifier this-> is needed because the new variable has the same name as the fixture's
  // method and already hides it inside its own initializer.
  auto stored = this->stored(ListeningAttemptsLocalStorage::kBaseKey)["2"];
  ASSERT_EQ(stored.size(), 2u);
  // The server's list comes first, in its own order, and the local records that survive follow it.
  EXPECT_EQ(stored[0]["id"], "server");
  EXPECT_EQ(stored[0]["score"], 90);
  EXPECT_EQ(stored[0]["answers"], StoreJson({{"q", "A"}}));  // review kept from the old record
  EXPECT_EQ(stored[1]["id"], "local-full");
}

// A grown history (thousands from the server) is kept whole; a local attempt with its review
// the server lacks stays after it.
TEST_F(AttemptStoresTest, ListeningReplaceKeepsAGrownListWhole) {
  ListeningAttemptsLocalStorage store;
  run(store.upsertAttempt({.teilId = "1",
                           .attempt = attempt("local", "2024-05-03"),
                           .answers = {{"q", "B"}},
                           .answerKey = {{"q", "A"}},
                           .correctCount = 0,
                           .totalQuestions = 1}));
  std::vector<ExerciseAttempt> many;
  // All server attempts share one date, and the local one is dated a day later. Its place at the
  // end of the stored list therefore comes from the merge and not from sorting by date.
  for (int i = 0; i < 5000; ++i) many.push_back(attempt("s" + std::to_string(i), "2024-05-02"));
  run(store.replaceAttempts("1", many));
  const auto kept = run(store.getAttempts("1"));
  // 5000 server attempts and the one local attempt make 5001, so index 4999 is the last from the
  // server and back() is the local one.
  ASSERT_EQ(kept.size(), many.size() + 1);
  const auto stored = this->stored(ListeningAttemptsLocalStorage::kBaseKey)["1"];
  ASSERT_EQ(stored.size(), kept.size());
  EXPECT_EQ(stored[0]["id"], "s0");
  EXPECT_EQ(stored[4999]["id"], "s4999");
  EXPECT_EQ(stored.back()["id"], "local");
}

// Histories of many parts synchronised one after the other, each through a new store object
// as the repositories do: the stored value is written a few times, not once per part, so what
// goes to disk grows with the history and not with its square. All of it is stored once the
// batch is out; a batch whose key was removed meanwhile (the session wipe) stays removed.
TEST_F(AttemptStoresTest, ServerHistoriesOfManyPartsAreWrittenTogether) {
  // The bucket is copied into the three lambdas below and also gives the preference key to watch,
  // so the calls and the checks look at the same stored value.
  const auto exams = PracticeStorageBucket::forExams();
  using Replace = std::function<async::Task<void>(std::string, std::vector<ExerciseAttempt>)>;
  struct Case {
    std::string key;
    Replace replace;
  };
  // The lambdas are coroutines and reach exams through their closure, not through a copy in the
  // coroutine frame. The closure must therefore outlive the awaits, which it does inside the
  // std::function held by this array or by the parameter of replaceEach.
  const Case cases[] = {
      {exams.prefsKey(ListeningAttemptsLocalStorage::kBaseKey),
       [exams](std::string t, std::vector<ExerciseAttempt> a) -> async::Task<void> {
         // The temporary store lives until the co_await expression ends and is gone before the
         // next part starts. Whatever gathers the parts into one write must therefore be kept
         // outside the store object.
         co_await ListeningAttemptsLocalStorage(exams).replaceAttempts(std::move(t), std::move(a));
       }},
      {exams.prefsKey(ReadingAttemptsLocalStorage::kBaseKey),
       [exams](std::string t, std::vector<ExerciseAttempt> a) -> async::Task<void> {
         co_await ReadingAttemptsLocalStorage(exams).replaceAttempts(std::move(t), std::move(a));
       }},
      {exams.prefsKey(SpeakingAttemptsLocalStorage::kBaseKey),
       [exams](std::string t, std::vector<ExerciseAttempt> a) -> async::Task<void> {
         co_await SpeakingAttemptsLocalStorage(exams).replaceAttempts(std::move(t), std::move(a));
       }},
  };
  const int kParts = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const int writes = run(replaceEach(c.replace, c.key, prefs(), kParts));
    // Zero is as good as one here: the write may come only after the last of the 1000 replacements
    // has returned.
    EXPECT_LE(writes, 1);
    // The batch is written with a delay, so the test has to run the loop until the key appears
    // before it can look at the contents.
    ASSERT_TRUE(async::runUntil([&] { return prefs().getString(c.key).has_value(); }));
    const auto onDisk = storedOnDisk(c.key);
    ASSERT_EQ(onDisk.size(), static_cast<std::size_t>(kParts));
    // Parts run from t0 to t999, so the last one shows that the end of the batch was stored too.
    EXPECT_EQ(onDisk["t999"][0]["id"], "a999");

    // This opens a second batch, which is still held back when the key is removed in the next
    // line. With the two steps the other way round, the replacement would be a legitimate new
    // write and the key would rightly exist.
    run(c.replace("late", {attempt("late")}));
    prefs().remove(c.key);
    // The condition is never true, so the loop runs for the full 300 ms and a delayed write gets
    // its chance to start. The result is ignored because running out of time is what is wanted.
    async::runUntil([] { return false; }, std::chrono::milliseconds(300));
    commitPendingValues();
    EXPECT_FALSE(prefs().containsKey(c.key));
  }
}

// Reading appends without looking at the id, so the same id can stand twice, where the listening
// upsert would merge. Its replacement writes the bare attempts: unlike listening, it carries no
// answers or corrections over from the old record, even when the id matches.
TEST_F(AttemptStoresTest, ReadingReplaceDropsReviewDataAndDuplicatesAreKept) {
  ReadingAttemptsLocalStorage store;
  CorrectedAttemptAppend<TestRecord> first{.teilId = "1",
                                           .attempt = attempt("same", "2024-01-01"),
                                           .answers = {{"1", "a"}},
                                           .corrections = {TestRecord{"fix"}},
                                           .correctCount = 1,
                                           .total = 2};
  run(store.appendAttempt(first));
  // Only the date differs in the second append, so a store that treated equal ids as one attempt
  // would be caught by the two ids expected below.
  first.attempt.date = "2024-01-02";
  run(store.appendAttempt(first));
  EXPECT_EQ(ids(run(store.getAttempts("1"))), (std::vector<std::string>{"same", "same"}));
  auto detail = run(store.getAttemptDetail<TestRecord>("1", "same"));
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->corrections, std::vector<TestRecord>{TestRecord{"fix"}});
  EXPECT_EQ(detail->total, 2);

  run(store.replaceAttempts("1", {attempt("same", "2024-01-01", 50)}));
  auto record = stored(ReadingAttemptsLocalStorage::kBaseKey)["1"][0];
  EXPECT_FALSE(record.contains("answers"));
  EXPECT_FALSE(record.contains("corrections"));
  EXPECT_FALSE(record.contains("totalQuestions"));
}

// The attempts are appended in an order that differs from the expected one. Two of them share a
// date, and old must stay before old-twin as appended, so the sort has to be stable. The attempt
// without a date goes last although it was stored first.
TEST_F(AttemptStoresTest, HistoryIsNewestFirstWithUndatedLast) {
  SpeakingAttemptsLocalStorage store;
  run(store.appendAttempt(attempt("undated"), "1"));
  run(store.appendAttempt(attempt("old", "2024-01-01T00:00:00.000Z"), "1"));
  run(store.appendAttempt(attempt("new", "2024-03-01T00:00:00.000Z"), "1"));
  run(store.appendAttempt(attempt("old-twin", "2024-01-01T00:00:00.000Z"), "1"));
  EXPECT_EQ(ids(run(store.getAttempts("1"))), (std::vector<std::string>{"new", "old", "old-twin", "undated"}));
}

TEST_F(AttemptStoresTest, ProgressFigures) {
  WritingAttemptsLocalStorage writing;
  run(writing.appendAttempt(attempt("a", "2024-01-01", 20), "1"));
  // The later date makes b the latest attempt. Its score of 130 is cut to 100, and the 20 of the
  // older attempt plays no part. A part without attempts, such as 9 below, gives 0.
  run(writing.appendAttempt(attempt("b", "2024-02-01", 130), "1"));
  EXPECT_EQ(run(writing.getLatestProgressPercent("1")), 100);
  EXPECT_EQ(run(writing.getLatestProgressPercent("9")), 0);

  SprachbausteineAttemptsLocalStorage sb;
  run(sb.appendAttempt(CorrectedAttemptAppend<TestRecord>{.teilId = "1", .attempt = attempt("x", "2024", 80)}));
  // One part at 80 gives 40 for the module, so the figure is not simply the mean over the parts
  // that have attempts.
  EXPECT_EQ(run(sb.getModuleProgressPercent()), 40);

  ListeningAttemptsLocalStorage listening;
  EXPECT_EQ(run(listening.getModuleProgressPercent({})), 0);
}

// The module bucket uses the plain base key, and the exams bucket adds the suffix __account_exams.
// The literal keys are spelled out here because a changed key would leave histories already stored
// on devices unread.
TEST_F(AttemptStoresTest, BucketsKeepSeparateCopies) {
  ReadingAttemptsLocalStorage module(PracticeStorageBucket::forModule());
  ReadingAttemptsLocalStorage exams(PracticeStorageBucket::forExams());
  run(module.appendAttempt(CorrectedAttemptAppend<TestRecord>{.teilId = "1", .attempt = attempt("m")}));
  run(exams.appendAttempt(CorrectedAttemptAppend<TestRecord>{.teilId = "1", .attempt = attempt("e")}));
  EXPECT_EQ(stored("zarn_reading_attempts_v1")["1"][0]["id"], "m");
  EXPECT_EQ(stored("zarn_reading_attempts_v1__account_exams")["1"][0]["id"], "e");
  EXPECT_EQ(PracticeStorageBucket::forExams(), PracticeStorageBucket{PracticeContext::exams});

  // The call is static and covers both buckets at once. Given nullptr it still reaches the
  // preferences that the fixture looks at, as the two checks show.
  run(ReadingAttemptsLocalStorage::clearAllBuckets(nullptr));
  EXPECT_FALSE(prefs().containsKey("zarn_reading_attempts_v1"));
  EXPECT_FALSE(prefs().containsKey("zarn_reading_attempts_v1__account_exams"));
}

// An empty attempt id or an empty part is ignored, so of three registrations only a1 with part 2
// is stored. Clearing must remove the registration map as well as the attempts.
TEST_F(AttemptStoresTest, WritingRegistersPartsAndClearsBothKeys) {
  WritingAttemptsLocalStorage store(PracticeStorageBucket::forExams());
  run(store.registerAttemptTeil("a1", "2"));
  run(store.registerAttemptTeil("", "2"));
  run(store.registerAttemptTeil("a2", ""));
  EXPECT_EQ(stored("zarn_writing_attempt_teil_v1__account_exams"), StoreJson({{"a1", "2"}}));
  // Without this attempt the second key would not exist, and the check that clearAll removes it
  // would prove nothing.
  run(store.appendAttempt(attempt("a1"), "2"));
  run(store.clearAll());
  EXPECT_FALSE(prefs().containsKey("zarn_writing_attempt_teil_v1__account_exams"));
  EXPECT_FALSE(prefs().containsKey("zarn_writing_attempts_v1__account_exams"));
}

// How each store reads a stored value whose elements are not all attempt objects.
struct ReadRuleCase {
  // The cases fill these fields by position, so a new field has to go at the end or be added to
  // all of them.
  const char* name;
  std::string stored;
  // Ids expected from part 1 for the three stores; the single entry "throws" means that the read
  // must fail with an exception.
  std::vector<std::string> listening, reading, writing;
};

TEST_F(AttemptStoresTest, StoredValueReadRules) {
  // The stores agree on text that is broken as a whole and differ on single elements. For the
  // element 7, listening gives an attempt with an empty id, reading skips it and writing gives no
  // attempts at all. For a score stored as text, listening and reading throw while writing again
  // gives an empty list.
  const std::vector<ReadRuleCase> cases = {
      {"not json", "{oops", {}, {}, {}},
      {"not an object", R"([{"id":"a"}])", {}, {}, {}},
      {"part that is no array is skipped", R"({"1": {"id":"a"}, "2": [{"id":"b"}]})", {}, {}, {}},
      {"element that is no object", R"({"1": [{"id":"a"}, 7]})", {"a", ""}, {"a"}, {}},
      {"attempt whose field has the wrong type",
       R"({"1": [{"id":"a"}, {"id":"b","score":"80"}]})",
       {"throws"},
       {"throws"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    putText(ListeningAttemptsLocalStorage::kBaseKey, c.stored);
    putText(ReadingAttemptsLocalStorage::kBaseKey, c.stored);
    putText(WritingAttemptsLocalStorage::kBaseKey, c.stored);
    // Turns an exception into an ordinary result, so failing and succeeding reads fit into one
    // table. The parameter is auto because the three stores are separate types.
    auto read = [&](auto store) -> std::vector<std::string> {
      try {
        return ids(run(store.getAttempts("1")));
      } catch (const std::exception&) {
        return {"throws"};
      }
    };
    EXPECT_EQ(read(ListeningAttemptsLocalStorage()), c.listening);
    EXPECT_EQ(read(ReadingAttemptsLocalStorage()), c.reading);
    EXPECT_EQ(read(WritingAttemptsLocalStorage()), c.writing);
  }
}

// A field of the wrong type is an error and not a missing record: the caller gets an exception
// where an empty optional would hide the damage.
TEST_F(AttemptStoresTest, ListeningRecordWithWrongTypeFailsTheDetail) {
  putText(ListeningAttemptsLocalStorage::kBaseKey, R"({"1": [{"id":"a","feedback":3}]})");
  EXPECT_ANY_THROW(run(ListeningAttemptsLocalStorage().getAttemptDetail("1", "a")));
}

struct SessionCase {
  const char* name;
  Json record;
  std::string id;
  int score;
  // Unset means that the mapped attempt must have no date; the same goes for duration below.
  std::optional<std::string> date;
  std::string feedback;
  std::optional<int> duration;
};

TEST(SessionRecordMapping, TakesTheFirstPresentKey) {
  const std::vector<SessionCase> cases = {
      {"null attemptId falls back to id", {{"attemptId", nullptr}, {"id", "s1"}}, "s1", 0, std::nullopt, "", {}},
      {"pending status wins over feedback",
       {{"id", "s2"}, {"status", "pending"}, {"feedback", "gut"}},
       "s2",
       0,
       std::nullopt,
       "pending",
       {}},
      {"alternative keys",
       {{"sessionId", "s3"},
        {"overallScore", 87.9},
        {"tested_at", "2024-02-02"},
        {"duration_seconds", 61.5},
        {"remark", "ok"}},
       "s3",
       87,
       "2024-02-02",
       "ok",
       61},
      {"score is clamped", {{"id", "s4"}, {"scorePercent", 140}}, "s4", 100, std::nullopt, "", {}},
      {"negative score is clamped", {{"id", "s5"}, {"score", -3}}, "s5", 0, std::nullopt, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = exerciseAttemptFromSessionJson(c.record);
    EXPECT_EQ(a.id, c.id);
    EXPECT_EQ(a.score, c.score);
    EXPECT_EQ(a.date, c.date);
    EXPECT_EQ(a.feedback, c.feedback);
    if (c.duration) {
      EXPECT_EQ(a.durationSeconds, *c.duration);
    } else {
      EXPECT_FALSE(a.durationSeconds);
    }
    EXPECT_FALSE(a.dateLabel);
  }
  // Present values of the wrong type are not skipped like null: a number as the date and a text as
  // the score both throw.
  EXPECT_ANY_THROW(exerciseAttemptFromSessionJson({{"id", "x"}, {"completedAt", 5}}));
  EXPECT_ANY_THROW(exerciseAttemptFromSessionJson({{"id", "x"}, {"score", "80"}}));
}

// The score is cut and capped as above: 72.6 gives 72 and 250 gives 100. A null lastScore lets
// last_score be used. A score given as text yields nothing here, whereas the session mapping
// throws for it.
TEST(SessionRecordMapping, LastScoreOfAPartRecord) {
  EXPECT_EQ(lastScoreFromTeilJson({{"lastScore", 72.6}}), 72);
  EXPECT_EQ(lastScoreFromTeilJson({{"last_score", 250}}), 100);
  EXPECT_EQ(lastScoreFromTeilJson({{"lastScore", nullptr}, {"last_score", 10}}), 10);
  EXPECT_EQ(lastScoreFromTeilJson({{"lastScore", "72"}}), std::nullopt);
  EXPECT_EQ(lastScoreFromTeilJson(Json::object()), std::nullopt);
}

// --- offline submit queue ---

OfflineSubmitQueueItem item(std::string id, std::string endpoint = "/api/reading/submit") {
  // teilId and localScore stay unset, so an item made here is stored with five fields unless a
  // test adds more.
  OfflineSubmitQueueItem i;
  i.attemptId = id;
  i.module = "reading";
  i.endpoint = std::move(endpoint);
  i.body = {{"attemptId", id}};
  i.queuedAtIso = "2024-05-01T10:00:00.000Z";
  return i;
}

class OfflineQueueTest : public StoreTest {};

// The attempt id decides: the second enqueue is dropped although its body and time differ, so the
// submission queued first is the one kept. Its record has seven fields, the five set by item()
// plus teilId and localScore.
TEST_F(OfflineQueueTest, EnqueueKeepsTheFirstItemOfAnId) {
  OfflineSubmitQueue queue;
  auto first = item("a");
  first.teilId = "2";
  first.localScore = 70;
  run(queue.enqueue(first));
  auto second = item("a");
  second.body = {{"attemptId", "a"}, {"other", true}};
  second.queuedAtIso = "2030-01-01T00:00:00.000Z";
  run(queue.enqueue(second));
  auto items = run(queue.loadAll());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], first);
  // Optional fields appear only when present.
  EXPECT_EQ(storedOnDisk(OfflineSubmitQueue::kKey)[0].size(), 7u);
  run(queue.enqueue(item("b")));
  EXPECT_FALSE(storedOnDisk(OfflineSubmitQueue::kKey)[1].contains("teilId"));
}

// Loading skips the item with the empty endpoint but does not rewrite the stored text. The next
// write starts from the loaded items, and that is when the item disappears from storage.
TEST_F(OfflineQueueTest, ItemWithoutEndpointIsNeverLoadedAndGoesAtTheNextWrite) {
  putText(OfflineSubmitQueue::kKey,
          R"([{"attemptId":"a","module":"reading","endpoint":"","body":{},"queuedAtIso":"t"},
              {"attemptId":"b","module":"reading","endpoint":"/api/reading/submit","body":[],"queuedAtIso":"t"}])");
  OfflineSubmitQueue queue;
  auto items = run(queue.loadAll());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].attemptId, "b");
  EXPECT_EQ(items[0].body, decltype(items[0].body)::object());  // a body that is not an object reads as {}
  run(queue.enqueue(item("c")));
  // b was readable and c is new, which makes two; a was skipped at loading and is not written
  // back.
  EXPECT_EQ(stored(OfflineSubmitQueue::kKey).size(), 2u);
}

// Three of the five elements cannot be read: b has a number as module, c has a text as localScore,
// and one is no object. Only a and d are left, and the local score 55.8 is cut to 55.
TEST_F(OfflineQueueTest, OneUnreadableItemDoesNotEmptyTheQueue) {
  putText(OfflineSubmitQueue::kKey,
          R"([{"attemptId":"a","module":"reading","endpoint":"/e","body":{},"queuedAtIso":"t"},
              {"attemptId":"b","module":7,"endpoint":"/e","body":{},"queuedAtIso":"t"},
              {"attemptId":"c","module":"reading","endpoint":"/e","body":{},"queuedAtIso":"t","localScore":"9"},
              "noise",
              {"attemptId":"d","module":"reading","endpoint":"/e","body":{},"queuedAtIso":"t","localScore":55.8}])");
  OfflineSubmitQueue queue;
  auto items = run(queue.loadAll());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].attemptId, "a");
  EXPECT_EQ(items[1].localScore, 55);
  // The next write keeps the readable items.
  run(queue.removeByAttemptId("a"));
  auto left = run(queue.loadAll());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].attemptId, "d");
}

// Text that is not JSON must not block the queue for good: it reads as empty, and the next enqueue
// stores a fresh list with only its own item.
TEST_F(OfflineQueueTest, UndecodableTextReadsEmptyAndIsReplacedByTheNextWrite) {
  putText(OfflineSubmitQueue::kKey, "[not json");
  OfflineSubmitQueue queue;
  EXPECT_TRUE(run(queue.loadAll()).empty());
  run(queue.enqueue(item("a")));
  EXPECT_EQ(stored(OfflineSubmitQueue::kKey).size(), 1u);
  run(queue.clear());
  EXPECT_FALSE(prefs().containsKey(OfflineSubmitQueue::kKey));
}

TEST_F(OfflineQueueTest, OverlappingOperationsLoseNothingAndBringNothingBack) {
  OfflineSubmitQueue queue;
  // These ten are queued to the end before anything overlaps, so the removals below have something
  // to remove and an old id in the result means that a removal was lost.
  for (int i = 0; i < 10; ++i) run(queue.enqueue(item("old" + std::to_string(i))));
  // Twenty enqueues and ten removals started together, interleaving at their awaits.
  int done = 0;
  // The task and the counter's address are parameters, so they live in the coroutine's own frame
  // until it finishes. The counter itself is a local of the test, which is why the test waits for
  // all operations before going on.
  auto track = [](async::Task<void> t, int* done) -> async::Task<void> {
    co_await std::move(t);
    ++*done;
  };
  for (int i = 0; i < 10; ++i) {
    async::spawn(track(queue.enqueue(item("new" + std::to_string(i))), &done));
    async::spawn(track(queue.removeByAttemptId("old" + std::to_string(i)), &done));
    async::spawn(track(queue.enqueue(item("new" + std::to_string(i + 10))), &done));
  }
  // Ten rounds with three operations each make 30.
  ASSERT_TRUE(async::runUntil([&] { return done == 30; }));
  auto items = run(queue.loadAll());
  std::vector<std::string> got;
  for (auto& i : items) got.push_back(i.attemptId);
  std::vector<std::string> want;
  // The order wanted is the order of the calls, new0, new10, new1, new11 and so on, so the
  // operations must take effect in the order they were started, not merely all arrive.
  for (int i = 0; i < 10; ++i) {
    want.push_back("new" + std::to_string(i));
    want.push_back("new" + std::to_string(i + 10));
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace sorvani::app::testing
