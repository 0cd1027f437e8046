// The reading repository against tools/dev-backend: content cache, submission bodies,
// the stored attempt with its correction, the history refresh and the offline queue.

#include <gtest/gtest.h>

#include "app/sync/attempt_id.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/features/reading/data/reading_repository.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "reading/backend_fixture.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;

// Turns one ask into a countable outcome: the text goes into `got`, or a thrown exception raises
// `failed`. The catch belongs here because the callers spawn this task and never await it. `ask`
// is taken by value, so the closure lives in this coroutine's frame while its own coroutine runs.
// Both pointers must stay valid until the task has ended.
async::Task<void> askInto(std::function<async::Task<std::string>()> ask, std::vector<std::string>* got, int* failed) {
  try {
    got->push_back(co_await ask());
  } catch (const std::exception&) {
    ++*failed;
  }
}

// Adds one lazily built repository to the signed-in client, queue and store of BackendTest.
// GoogleTest makes a new fixture object for each test, so no repository state passes from one test
// to the next.
class ReadingBackendTest : public BackendTest {
 protected:
  // Builds on first use, because `client_` and `queue_` are set only in SetUp(). Later calls
  // return the same object, which the tests need: concurrent asks can share a request only inside
  // one repository, and backgroundSyncsRunning() must count the syncs that earlier calls started.
  std::shared_ptr<ReadingRepositoryImpl> repo() {
    if (!repo_) {
      repo_ = std::make_shared<ReadingRepositoryImpl>(
          client_, queue_,
          [this] { return std::make_shared<ReadingAttemptsLocalStorage>(PracticeStorageBucket{}, &prefs()); },
          [] { return true; }, &prefs());
    }
    return repo_;
  }

  // Builds a submission as a finished exercise would: score, percent and correction rows all come
  // from the same answers. The content is that of model test 1 whatever `modelltest` says; that
  // argument only fills `modelltestNumber`. `teilId` must name an existing part, since the slot
  // pointer is dereferenced unchecked.
  ReadingLesenSubmitPayload payloadFor(const std::string& teilId, ReadingAnswers answers, int modelltest = 1) {
    auto payload = run(repo()->getExercise(1));
    // The slot points into `payload`, so `payload` has to stay alive while it is used.
    const auto* slot = payload.slotById(teilId);
    auto score = scoreReadingSlot(*slot, answers);
    ReadingLesenSubmitPayload p;
    // A new id per call keeps two submissions of one test apart on the server and in the store.
    p.id = newAttemptId();
    p.exerciseTypeId = teilId;
    p.teilId = teilId;
    p.scorePercent = readingScorePercent(score.correct, score.total);
    // Remark, time and duration are fixed rather than derived, so that a test can compare the
    // whole request body with literals.
    p.remark = "Solide";
    p.testedAt = "2026-12-14T10:00:00.000Z";
    p.durationSeconds = 95;
    p.modelltestNumber = modelltest;
    p.answers = answers;
    // Gives a row for every item of the part, answered or not: three answers to part 1 make five
    // rows.
    p.corrections = buildReadingCorrections(answers, lookupAppLocalizations("de"), payload, teilId);
    p.correctCount = score.correct;
    p.totalQuestions = score.total;
    p.timed = true;
    return p;
  }
  std::shared_ptr<ReadingRepositoryImpl> repo_;
};

// The back end's request log is the proof here: equal payloads alone would not show whether the
// second read went over the network.
TEST_F(ReadingBackendTest, ContentIsFetchedOnceThenReadFromTheCache) {
  auto first = run(repo()->getExercise(1));
  ASSERT_EQ(first.teile.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ReadingTeilSlotEmailMcq>(first.teile[1]));
  auto again = run(repo()->getExercise(1));
  EXPECT_EQ(again, first);
  auto requests = backend_->requests("/api/reading/exercise");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["query"]["modelltest"], "1");

  auto types = run(repo()->getExerciseTypes());
  ASSERT_EQ(types.types.size(), 3u);
  EXPECT_EQ(types.types[2].durationMinutes, 20);

  // An unreadable cache counts as none and leads to a fetch.
  prefs().setString("zarn_reading_exercise_payload_v1_2", "{\"teile\":[{\"label\":5}]}");
  // The planted entry is valid JSON, but its label is a number, which the payload reader rejects.
  // The revision of model test 2 can then only have come from the server.
  EXPECT_EQ(run(repo()->getExercise(2)).contentRevision, "lesen-mt2-r1");
}

// The hub's part list and the exercise page ask for the content at once while nothing is
// cached (the first opening, or right after a sign-in): one request, the same content to
// both; a failed request fails both, and the next ask tries again.
TEST_F(ReadingBackendTest, ContentAskedTwiceAtOnceIsOneRequest) {
  // Shares client, queue and preferences with the reading repository, so both modules go through
  // the same steps below.
  auto sprach = std::make_shared<SprachbausteineRepositoryImpl>(
      client_, queue_,
      [this] { return std::make_shared<SprachbausteineAttemptsLocalStorage>(PracticeStorageBucket{}, &prefs()); },
      [] { return true; }, &prefs());
  // `path` selects both the fault and the log entries to count. `ask` reduces the payload to its
  // revision, so two different payload types fit one table.
  struct Case {
    const char* path;
    std::function<async::Task<std::string>()> ask;
  };
  const std::vector<Case> cases = {
      {"/api/reading/exercise",
       [this]() -> async::Task<std::string> { co_return (co_await repo()->getExercise(1)).contentRevision; }},
      {"/api/sprachbausteine/exercise",
       [sprach]() -> async::Task<std::string> { co_return (co_await sprach->getExercise(1)).contentRevision; }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Held long enough that the second ask comes while the first is on its way.
    backend_->fault({{"path", c.path}, {"status", 503}, {"delayMs", 300}, {"times", 1}});
    std::vector<std::string> got;
    int failed = 0;
    // Starts two asks with no wait between them, then runs the loop until two outcomes are in.
    // Adding failures and results ends the wait for any mix of the two; the checks after each call
    // tell them apart.
    auto both = [&] {
      got.clear();
      failed = 0;
      async::spawn(askInto(c.ask, &got, &failed));
      async::spawn(askInto(c.ask, &got, &failed));
      async::runUntil([&] { return failed + got.size() == 2; }, std::chrono::seconds(5));
    };
    both();
    // The fault serves one request only. Had the second ask sent its own, that one would have
    // succeeded and `failed` would be 1.
    EXPECT_EQ(failed, 2) << "the failed request was not shared";
    EXPECT_EQ(backend_->requests(c.path).size(), 1u);

    // This fault has no status, so the answer is a normal one, merely 300 ms late to make the asks
    // overlap again.
    backend_->fault({{"path", c.path}, {"delayMs", 300}, {"times", 1}});
    both();
    ASSERT_EQ(got.size(), 2u);
    // Two empty revisions would be equal too, so the comparison below needs this check first.
    EXPECT_FALSE(got[0].empty());
    EXPECT_EQ(got[0], got[1]);
    // The log keeps growing within a case: one failed request plus one shared one makes 2.
    EXPECT_EQ(backend_->requests(c.path).size(), 2u) << "one request for the two asks after the failed one";
    backend_->del("/__dev/faults");
  }
}

// Follows one submission through the returned result, the body on the wire, the writer's key order
// and the stored attempt.
TEST_F(ReadingBackendTest, SubmissionSendsItsBodyAndStoresTheCorrection) {
  auto p = payloadFor("1", {{"1", "A"}, {"2", "B"}, {"3", "H"}});
  auto result = run(repo()->submitLesenAttempt(p));
  EXPECT_EQ(result.attemptId, p.id);
  EXPECT_EQ(result.score, 40);  // scored by the back end: 2 of 5

  auto bodies = bodiesTo("/api/reading/submit");
  ASSERT_EQ(bodies.size(), 1u);
  // The comparison is exact, so an extra key fails as well. Corrections, the counts and `timed`
  // are absent: they stay on the device, where the detail below finds them. The id is sent twice,
  // as `id` and `attemptId`.
  const Json expected = {{"id", p.id},
                         {"exercise_type_id", "1"},
                         {"teil_id", "1"},
                         {"score_percent", 40},
                         {"remark", "Solide"},
                         {"tested_at", "2026-12-14T10:00:00.000Z"},
                         {"answers", {{"1", "A"}, {"2", "B"}, {"3", "H"}}},
                         {"attemptId", p.id},
                         {"modelltestNumber", 1},
                         {"durationSeconds", 95}};
  EXPECT_EQ(bodies[0], expected);
  // The writer's own key order: the part of the order the transport cannot lose.
  std::vector<std::string> keys;
  // Json objects compare equal in whatever order their keys were added, so the order is read from
  // the writer's own value.
  auto body = ReadingRepositoryImpl::submitBody(p);
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "exercise_type_id", "teil_id", "score_percent", "remark", "tested_at",
                                            "answers", "attemptId", "modelltestNumber", "durationSeconds"}));

  auto detail = run(repo()->getAttemptDetail("1", p.id));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->hasCorrige());
  ASSERT_EQ(detail->corrections.size(), 5u);
  EXPECT_TRUE(detail->corrections[0].isCorrect);
  // Row 2 belongs to text 3, answered "H"; the row holds the title's text, not its id.
  EXPECT_EQ(detail->corrections[2].userAnswerLabel, "Fußballturnier abgesagt");
  EXPECT_EQ(detail->correctCount, 2);
  EXPECT_EQ(detail->total, 5);
  EXPECT_TRUE(detail->timed);

  // Model test 0: no "modelltestNumber" key.
  auto zero = payloadFor("2", {{"q1", "a"}}, 0);
  run(repo()->submitLesenAttempt(zero));
  EXPECT_FALSE(bodiesTo("/api/reading/submit").back().contains("modelltestNumber"));
}

TEST_F(ReadingBackendTest, ATakenIdIsReMintedAndTheAttemptStoredUnderTheNewOne) {
  auto p = payloadFor("3", {{"1", "A"}});
  // Claims the id on the server first, so that the submission below runs into a conflict.
  run(client_->post("/api/reading/submit", Json{{"attemptId", p.id}}));
  auto result = run(repo()->submitLesenAttempt(p));
  EXPECT_NE(result.attemptId, p.id);
  EXPECT_TRUE(run(repo()->getAttemptDetail("3", result.attemptId)));
  // Nothing may remain under the old id, or the attempt would exist twice on the device.
  EXPECT_FALSE(run(repo()->getAttemptDetail("3", p.id)));
}

// The refresh merges by id: the score comes from the server's record, while the correction, which
// that record lacks, must survive from the stored attempt.
TEST_F(ReadingBackendTest, HistoryRefreshKeepsTheStoredCorrection) {
  auto p = payloadFor("2", {{"q1", "a"}, {"q2", "c"}});
  run(repo()->submitLesenAttempt(p));
  run(repo()->syncAttemptsFromRemote("2"));
  auto sessions = backend_->requests("/api/reading/sessions");
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions.back()["query"]["teilNumber"], "2");

  auto list = run(repo()->getAttempts("2"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, p.id);
  // One right answer out of four questions.
  EXPECT_EQ(list[0].score, 25);  // the server's record
  auto detail = run(repo()->getAttemptDetail("2", p.id));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->hasCorrige());
  EXPECT_EQ(detail->corrections.size(), 4u);
  // Reading a non-empty history starts a refresh in the background; this gives it time to end
  // before TearDown() stops the back end.
  settle();
}

TEST_F(ReadingBackendTest, AnEmptyHistoryWaitsForTheServerAndANonEmptyOneRefreshesLater) {
  // A session of part 3 that only the server knows.
  run(client_->post("/api/reading/submit", Json{{"attemptId", "srv-1"},
                                                {"teil_id", "3"},
                                                {"modelltestNumber", 1},
                                                {"answers", {{"1", "A"}}},
                                                {"tested_at", "2026-12-01T09:00:00.000Z"}}));
  // Nothing is stored for part 3 yet, so this call has to wait for the server's answer before it
  // returns.
  auto list = run(repo()->getAttempts("3"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "srv-1");
  // A server record carries no correction: its detail cannot be opened.
  auto detail = run(repo()->getAttemptDetail("3", "srv-1"));
  ASSERT_TRUE(detail);
  EXPECT_FALSE(detail->hasCorrige());

  run(client_->post("/api/reading/submit", Json{{"attemptId", "srv-2"},
                                                {"teil_id", "3"},
                                                {"modelltestNumber", 1},
                                                {"answers", Json::object()},
                                                {"tested_at", "2026-12-02T09:00:00.000Z"}}));
  EXPECT_EQ(run(repo()->getAttempts("3")).size(), 1u);  // the stored list at once
  // The refresh started by the read above must finish first, or the next read could still see one
  // attempt.
  ASSERT_TRUE(async::runUntil([&] { return repo()->backgroundSyncsRunning() == 0; }));
  auto later = run(repo()->getAttempts("3"));
  ASSERT_EQ(later.size(), 2u);
  // The later `tested_at` comes first: 2 December before 1 December.
  EXPECT_EQ(later[0].id, "srv-2");
  settle();
}

TEST_F(ReadingBackendTest, OfflineSaveIsPendingOnceReplaysOnceAndKeepsItsCorrection) {
  auto p = payloadFor("1", {{"1", "A"}, {"2", "C"}});
  // Drops one request only, so the replay further down gets through.
  backend_->fault({{"path", "/api/reading/submit"}, {"drop", true}, {"times", 1}});
  // The error still reaches the caller although the attempt has been saved and queued.
  EXPECT_THROW(run(repo()->submitLesenAttempt(p)), http::HttpError);

  auto pending = run(repo()->getAttempts("1"));
  ASSERT_EQ(pending.size(), 1u);  // listed once: the queue's row, not the stored one beside it
  EXPECT_EQ(pending[0].id, p.id);
  EXPECT_EQ(pending[0].feedback, "pending");
  auto detail = run(repo()->getAttemptDetail("1", p.id));
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->corrections.size(), 5u);

  // The second flush must find an empty queue and send nothing; the count by id below would show a
  // double replay as 2 and a lost one as 0.
  run(flushOfflineSubmitQueue(client_, *queue_));
  run(flushOfflineSubmitQueue(client_, *queue_));
  EXPECT_TRUE(run(queue_->loadAll()).empty());
  auto stored = backend_->get("/__dev/submissions")["stored"];
  int times = 0;
  for (const auto& s : stored) times += s["attemptId"] == p.id ? 1 : 0;
  EXPECT_EQ(times, 1);

  settle();
  auto after = run(repo()->getAttempts("1"));
  ASSERT_GE(after.size(), 1u);
  EXPECT_EQ(after[0].id, p.id);
  EXPECT_NE(after[0].feedback, "pending");
  // The read above may have started a refresh. The correction is checked again after it, because
  // the server's record could have overwritten the rows.
  ASSERT_TRUE(async::runUntil([&] { return repo()->backgroundSyncsRunning() == 0; }));
  auto confirmed = run(repo()->getAttemptDetail("1", p.id));
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->corrections.size(), 5u);
}

TEST_F(ReadingBackendTest, ARefreshThatOutlivesItsSessionWritesNothing) {
  auto p = payloadFor("2", {{"q1", "a"}});
  run(repo()->submitLesenAttempt(p));
  // The server now knows one more attempt, so a refresh would change the stored list.
  run(client_->post("/api/reading/submit",
                    Json{{"attemptId", "srv-late"}, {"teil_id", "2"}, {"answers", Json::object()}}));
  // Compares the raw stored text, so a change to any attempt in it would show.
  const auto before = prefs().getString("zarn_reading_attempts_v1");
  backend_->fault({{"path", "/api/reading/sessions"}, {"delayMs", 600}, {"times", 1}});
  bool done = false;
  // The repository and the flag are parameters, not captures: parameters are kept in the
  // coroutine's frame, while the temporary closure is gone after this statement.
  async::spawn([](std::shared_ptr<ReadingRepositoryImpl> r, bool* d) -> async::Task<void> {
    co_await r->syncAttemptsFromRemote("2");
    *d = true;
  }(repo(), &done));
  // The refresh must notice the new epoch when its answer arrives 600 ms later, and still run to
  // its end so that `done` is set.
  advanceSessionEpoch();  // the session ends while the request is out
  ASSERT_TRUE(async::runUntil([&] { return done; }));
  EXPECT_EQ(prefs().getString("zarn_reading_attempts_v1"), before);
}

TEST_F(ReadingBackendTest, TheModuleReachesItsRepositoryThroughTheService) {
  {
    // Only the repository is replaced here; the service is the container's own and has to find it
    // through the provider.
    container::Container c({readingRepositoryProvider.overrideWithValue(std::shared_ptr<ReadingRepository>(repo()))});
    auto payload = run(c.read(readingServiceProvider)->getExercise());  // model test 1 unless told
    EXPECT_EQ(payload.teile.size(), 3u);
    EXPECT_EQ(backend_->requests("/api/reading/exercise").back()["query"]["modelltest"], "1");
  }
  // No repository in this container: a call that passes the service by fails.
  container::Container c({readingServiceProvider.overrideWithValue(std::make_shared<ReadingService>(repo()))});
  auto p = payloadFor("2", {{"q1", "a"}});
  auto result = run(c.read(readingServiceProvider)->submitLesenAttempt(p));
  // The attempts provider takes the part id and must see what the service has just stored.
  auto list = run(c.future(readingAttemptsProvider("2")));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, result.attemptId);
}

TEST_F(ReadingBackendTest, TheSessionEndCancelsARefreshOnItsWay) {
  container::Container c({readingRepositoryProvider.overrideWithValue(std::shared_ptr<ReadingRepository>(repo()))});
  // The binder is read before the helper ends the session, so that it is in place to pass the end
  // on to the repository.
  c.read(readingSessionEndBinderProvider);
  c.read(readingRepositoryProvider);  // in use, as an open page holds it
  auto r = repo();
  // The helper swaps the last path segment for "submit" to plant an attempt only the server knows.
  // The lambda holds its own reference to the repository for as long as the refresh may run.
  expectSessionEndCancelsRefresh(c, "/api/reading/sessions", "zarn_reading_attempts_v1",
                                 [r]() { return r->syncAttemptsFromRemote("2"); });
}

}  // namespace
}  // namespace sorvani::app::testing
