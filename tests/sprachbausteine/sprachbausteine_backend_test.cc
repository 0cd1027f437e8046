// The Sprachbausteine repository against tools/dev-backend: argument checks before any
// request, the submission body, the stored correction through a history refresh, and an
// offline save.

#include <gtest/gtest.h>

#include "app/sync/attempt_id.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "reading/backend_fixture.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;

// The fixture for the repository tests. Storages that a test opens for itself share prefs() with
// the repository, so a test can read what was stored without asking the repository for it.
class SprachbausteineBackendTest : public BackendTest {
 protected:
  // The first call builds the repository and later calls in the same test get that one back; gtest
  // makes a new fixture for each test, so nothing carries over through repo_. The storage factory
  // captures this, so the repository must not be used after the fixture is gone.
  std::shared_ptr<SprachbausteineRepositoryImpl> repo() {
    if (!repo_) {
      repo_ = std::make_shared<SprachbausteineRepositoryImpl>(
          client_, queue_,
          [this] { return std::make_shared<SprachbausteineAttemptsLocalStorage>(PracticeStorageBucket{}, &prefs()); },
          [] { return true; }, &prefs());
    }
    return repo_;
  }

  // Loads model test 1 from the back end and derives count, percent, revision and corrections from
  // one and the same part, so that they agree. A teilId other than "2" takes the content of part 1
  // but is still written to the payload as given.
  SprachbausteineSubmitPayload payloadFor(const std::string& teilId, SprachbausteineAnswers answers) {
    auto payload = run(repo()->getExercise(1));
    const auto& teil = teilId == "2" ? payload.teil2 : payload.teil1;
    SprachbausteineSubmitPayload p;
    p.attemptId = newAttemptId();
    p.exerciseTypeId = teilId;
    p.teilId = teilId;
    p.correctCount = sprachbausteineScoreForTeil(teil, answers);
    p.totalGaps = static_cast<int>(teil.gaps.size());
    p.scorePercent = sprachbausteineScorePercent(p.correctCount, p.totalGaps);
    p.remark = "r";
    p.testedAt = "2026-12-14T10:00:00.000Z";
    p.durationSeconds = 300;
    p.contentRevision = teil.contentRevision;
    p.modelltestNumber = 1;
    p.answers = answers;
    // These rows are not sent: the body checked in the submission test has no key for them.
    p.corrections = buildSprachbausteineCorrections(answers, lookupAppLocalizations("de"), teil);
    return p;
  }

  std::shared_ptr<SprachbausteineRepositoryImpl> repo_;
};

TEST_F(SprachbausteineBackendTest, ArgumentErrorsSendQueueAndStoreNothing) {
  struct Case {
    const char* name;
    int modelltest;
    std::optional<std::string> revision;
    const char* argument;
    const char* message;
    std::optional<int> value;
  };
  const std::vector<Case> cases = {
      {"model test 0", 0, "rev", "modelltestNumber", "Remote Sprachbausteine submit requires modelltestNumber >= 1", 0},
      {"model test -2", -2, "rev", "modelltestNumber", "Remote Sprachbausteine submit requires modelltestNumber >= 1",
       -2},
      {"no revision", 1, std::nullopt, "contentRevision", "Remote Sprachbausteine submit requires contentRevision",
       std::nullopt},
      {"empty revision", 1, std::string(), "contentRevision", "Remote Sprachbausteine submit requires contentRevision",
       std::nullopt}};
  // One good payload serves as the base and each case spoils one field in a copy, so an argument
  // error can only come from that field.
  auto base = payloadFor("1", {{"1", "a"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = base;
    p.modelltestNumber = c.modelltest;
    p.contentRevision = c.revision;
    try {
      run(repo()->submitAttempt(p));
      // Reached only if the submit returned normally; without it such a case would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const SprachbausteineArgumentError& e) {
      EXPECT_EQ(e.name, c.argument);
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.value, c.value);
    }
  }
  EXPECT_TRUE(backend_->requests("/api/sprachbausteine/submit").empty());
  EXPECT_TRUE(run(queue_->loadAll()).empty());
  EXPECT_TRUE(run(SprachbausteineAttemptsLocalStorage(PracticeStorageBucket{}, &prefs()).getAttempts("1")).empty());
}

TEST_F(SprachbausteineBackendTest, SubmissionBodyStoredCorrectionAndRefresh) {
  auto p = payloadFor("2", {{"7", "w1"}, {"8", "w6"}});
  auto result = run(repo()->submitAttempt(p));
  EXPECT_EQ(result.attemptId, p.attemptId);
  EXPECT_EQ(result.score, 20);  // 1 of 5, scored by the back end

  auto bodies = backend_->requests("/api/sprachbausteine/submit");
  ASSERT_EQ(bodies.size(), 1u);
  // nlohmann::json sorts object keys, so this comparison proves the keys and values but not their
  // order.
  const Json expected = {{"modelltestNumber", 1},
                         {"teil_id", "2"},
                         {"answers", {{"7", "w1"}, {"8", "w6"}}},
                         {"contentRevision", "sb-mt1-t2-r1"},
                         {"attemptId", p.attemptId},
                         {"durationSeconds", 300}};
  EXPECT_EQ(bodies[0]["body"], expected);
  std::vector<std::string> keys;
  // The order is read from the body as built, before it is sent. The expected list is not
  // alphabetical, so submitBody has to keep the order in which the keys were inserted.
  auto body = SprachbausteineRepositoryImpl::submitBody(p);
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"modelltestNumber", "teil_id", "answers", "contentRevision", "attemptId",
                                            "durationSeconds"}));

  run(repo()->syncAttemptsFromRemote("2"));
  EXPECT_EQ(backend_->requests("/api/sprachbausteine/sessions").back()["query"]["teilNumber"], "2");
  auto detail = run(repo()->getAttemptDetail("2", p.attemptId));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->hasCorrige());
  // One row for each gap of the part, though only two were answered.
  ASSERT_EQ(detail->corrections.size(), 5u);
  EXPECT_EQ(detail->corrections[1].userAnswerLabel, "obwohl");
  EXPECT_EQ(detail->corrections[1].expectedAnswerLabel, "eingeladen");
  EXPECT_EQ(detail->total, 5);
}

TEST_F(SprachbausteineBackendTest, OfflineSaveIsListedOnceAndOpensAfterTheReplay) {
  auto p = payloadFor("1", {{"1", "a"}, {"2", "b"}});
  // The fault holds for one request: the submit below fails, and the replay later in the test gets
  // through.
  backend_->fault({{"path", "/api/sprachbausteine/submit"}, {"drop", true}, {"times", 1}});
  // The caller still gets the error, although the attempt has been saved by then; the list below
  // shows it as pending.
  EXPECT_THROW(run(repo()->submitAttempt(p)), http::HttpError);
  auto list = run(repo()->getAttempts("1"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].feedback, "pending");
  EXPECT_TRUE(run(repo()->getAttemptDetail("1", p.attemptId))->hasCorrige());

  run(flushOfflineSubmitQueue(client_, *queue_));
  EXPECT_TRUE(run(queue_->loadAll()).empty());
  run(repo()->syncAttemptsFromRemote("1"));
  auto after = run(repo()->getAttempts("1"));
  ASSERT_EQ(after.size(), 1u);
  // The attempt keeps the id made in payloadFor through the queue and the back end, so the refresh
  // leaves one entry and not two.
  EXPECT_EQ(after[0].id, p.attemptId);
  EXPECT_NE(after[0].feedback, "pending");
  EXPECT_EQ(run(repo()->getAttemptDetail("1", p.attemptId))->corrections.size(), 6u);
  // The condition is never true, so this runs the loop for the full 300 ms, in which work still
  // under way can finish while the fixture exists.
  async::runUntil([] { return false; }, std::chrono::milliseconds(300));
}

TEST_F(SprachbausteineBackendTest, TheModuleReachesItsRepositoryThroughTheService) {
  {
    // Only the repository is replaced here, so the real service provider is what passes the call
    // on to it.
    container::Container c(
        {sprachbausteineRepositoryProvider.overrideWithValue(std::shared_ptr<SprachbausteineRepository>(repo()))});
    run(c.read(sprachbausteineServiceProvider)->getExercise());  // model test 1 unless told
    EXPECT_EQ(backend_->requests("/api/sprachbausteine/exercise").back()["query"]["modelltest"], "1");
  }
  // No repository in this container: a call that passes the service by fails.
  container::Container c(
      {sprachbausteineServiceProvider.overrideWithValue(std::make_shared<SprachbausteineService>(repo()))});
  auto p = payloadFor("1", {{"1", "a"}});
  auto result = run(c.read(sprachbausteineServiceProvider)->submitAttempt(p));
  // The list has to come through the service override, and it holds the attempt just submitted
  // through the same service.
  auto list = run(c.future(sprachbausteineAttemptsProvider("1")));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, result.attemptId);
}

TEST_F(SprachbausteineBackendTest, TheSessionEndCancelsARefreshOnItsWay) {
  container::Container c(
      {sprachbausteineRepositoryProvider.overrideWithValue(std::shared_ptr<SprachbausteineRepository>(repo()))});
  c.read(sprachbausteineSessionEndBinderProvider);
  c.read(sprachbausteineRepositoryProvider);  // in use, as an open page holds it
  auto r = repo();
  expectSessionEndCancelsRefresh(c, "/api/sprachbausteine/sessions", "zarn_sprachbausteine_attempts_v1",
                                 [r]() { return r->syncAttemptsFromRemote("2"); });
}

// A history grown to megabytes, the one attempt listed thousands of times: the store keeps
// it once, with its correction (each copy once took a copy of every correction row).
TEST_F(SprachbausteineBackendTest, AGrownHistoryKeepsTheAttemptOnceWithItsCorrection) {
  auto p = payloadFor("1", {{"1", "a"}});
  run(repo()->submitAttempt(p));
  backend_->fault({{"path", "/api/sprachbausteine/sessions"}, {"grow", 3'500'000}});
  run(repo()->syncAttemptsFromRemote("1"));
  // Read from the store itself, so a list made unique only by the repository on reading would not
  // pass.
  auto attempts = run(SprachbausteineAttemptsLocalStorage(PracticeStorageBucket{}, &prefs()).getAttempts("1"));
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].id, p.attemptId);
  auto detail = run(repo()->getAttemptDetail("1", p.attemptId));
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->corrections.size(), 6u);
}

}  // namespace
}  // namespace sorvani::app::testing
