// The writing repository and the correction push channel against tools/dev-backend.

#include <gtest/gtest.h>

#include "app/storage/session/session_events.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "app/features/writing/data/writing_repository.h"
#include "app/features/writing/services/writing_socket_client.h"
#include "app/features/writing/writing_feature.h"
#include "storage/store_fixture.h"
#include "support/dev_backend.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;

namespace {

// Exercises the writing repository, its local attempt storage and the push socket client over real
// HTTP and socket connections to a development server. Set-up logs in, puts the access token into
// the client's headers and builds the repository on it. The tests steer the server through its
// /__dev routes and read back its request log or socket count, which tells a cached answer from a
// fetched one and a closed socket from an open one. The last test builds the module's providers in
// a container instead and drives them with session events.
class WritingBackendTest : public sorvani::app::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    auto r = be.request("POST", "/api/auth/login", json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}});
    // A failed assertion here returns from SetUp and keeps the test body from running, so the
    // token is never read from a refused login.
    ASSERT_EQ(r.status, 200);
    token = r.body["accessToken"];
    http::ClientOptions o;
    o.baseUrl = be.baseUrl();
    o.headers = {{"Authorization", "Bearer " + token}};
    client = http::HttpClient::create(o);
    auto* p = &prefs();
    attempts = std::make_shared<WritingAttemptsLocalStorage>(PracticeStorageBucket{}, p);
    // The repository asks for the attempts storage through a callback that reads the member at
    // call time. Storage, submit queue and repository all work on the same preferences.
    repo = std::make_shared<WritingRepositoryImpl>(
        client, std::make_shared<OfflineSubmitQueue>(p), [this] { return attempts; }, [] { return true; }, p);
  }
  std::string submitText(const std::string& text) {
    // The number makes the last group of the UUID, which needs twelve digits: the first call gives
    // 100000000001, the second 100000000002. Each submission in a test therefore has its own id.
    return run(repo->submitExercise("schreiben-mt1-teil1", text,
                                    "11111111-1111-4111-8111-" + std::to_string(++n_ + 100000000000)));
  }

  // Declared first so that it is destroyed last, after the client and the repository that talk to
  // it.
  DevBackend be;
  std::string token;
  std::shared_ptr<http::HttpClient> client;
  std::shared_ptr<WritingAttemptsLocalStorage> attempts;
  std::shared_ptr<WritingRepositoryImpl> repo;
  long long n_ = 0;
};

TEST_F(WritingBackendTest, TaskIsCachedAndThePartListComesFromIt) {
  auto task = run(repo->getExercise("1", 1));
  EXPECT_EQ(task.id, "schreiben-mt1-teil1");
  EXPECT_EQ(task.bulletPoints.size(), 3u);
  ASSERT_TRUE(task.stimulus && task.stimulus->contact);
  // Empties the server's request log after the first fetch, so the check at the end sees only what
  // the later calls sent.
  be.del("/__dev/requests");
  EXPECT_EQ(run(repo->getExercise("1", 1)), task);
  run(repo->getExerciseTypes(1));               // the part list is made from the cached task
  auto types = run(repo->getExerciseTypes(7));  // and, once cached, serves every model test
  ASSERT_EQ(types.types.size(), 1u);
  EXPECT_EQ(types.types[0].id, "1");
  EXPECT_EQ(types.types[0].imagePath, kWritingModuleImageFallback);
  EXPECT_TRUE(be.requests("/api/writing/exercise").empty());  // both from the caches
}

TEST_F(WritingBackendTest, SubmissionIsCorrectedAndFoundOnlyWhenComplete) {
  // A minute's delay keeps the correction open for the whole test; it completes only when the test
  // asks for it below.
  be.post("/__dev/writing/config", {{"correctionDelayMs", 60000}});
  std::string id = submitText("libe Ilka, ich habe ein Problem");
  EXPECT_FALSE(run(repo->fetchCompletedAttempt(id)).has_value());
  EXPECT_FALSE(run(repo->fetchCorrectionResult(id, "1")).has_value());
  be.post("/__dev/writing/complete", {{"attemptId", id}});
  auto attempt = run(repo->fetchCompletedAttempt(id));
  ASSERT_TRUE(attempt);
  EXPECT_EQ(attempt->id, id);
  // The poll just made left its correction with the repository, which hands it out here without
  // another fetch by the test.
  auto polled = repo->lastPolledCorrection(id);
  ASSERT_TRUE(polled);
  EXPECT_TRUE(polled->hasTrackChanges());
  EXPECT_EQ(*polled->correctedText, "Liebe Ilka, ich habe einen Problem.");

  auto c = run(repo->fetchCorrectionResult(id, "1"));
  ASSERT_TRUE(c);
  // The fetch above may reach the server; the log is cleared so that only the repeated one is
  // checked.
  be.del("/__dev/requests");
  EXPECT_EQ(run(repo->fetchCorrectionResult(id, "1")), c);  // from the cache
  EXPECT_TRUE(be.requests("/api/writing/sessions").empty());
}

TEST_F(WritingBackendTest, HistorySyncKeepsLocalAttemptsTheServerDoesNotListYet) {
  // The 2030 date places this attempt ahead of the one submitted below in a newest-first list.
  ExerciseAttempt local = sorvani::app::testing::attempt("local-only", "2030-01-01T10:00:00Z", 88, "ok");
  run(attempts->appendAttempt(local, "1"));
  be.post("/__dev/writing/config", {{"correctionDelayMs", 0}});
  std::string id = submitText("Hallo Ilka.");
  // The condition is never true, so this turns the main loop for the full 200 ms before the sync.
  async::runUntil([] { return false; }, 200ms);
  run(repo->syncAttemptsFromRemote("1"));
  auto list = run(attempts->getAttempts("1"));
  // Two entries show a merge: a sync that replaced the list would leave one, and a doubled
  // submission would make three.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "local-only");  // newest first
  EXPECT_EQ(list[1].id, id);
}

TEST_F(WritingBackendTest, PushChannelDeliversAndSignOutClosesIt) {
  be.post("/__dev/writing/config", {{"correctionDelayMs", 100}});
  // The token callback holds this by reference, so it is declared before the client and outlives
  // it.
  std::string current = token;
  WritingSocketClient sockets(be.baseUrl() + "/",
                              [&current]() -> async::Task<std::optional<std::string>> { co_return current; });
  std::vector<json> got;
  sockets.setCorrectionReadyCallback([&](const json& p) { got.push_back(p); });
  sockets.connect(token);
  // The socket must be up before the submission, as the correction is pushed only about 100 ms
  // after it.
  ASSERT_TRUE(async::runUntil([&] { return sockets.socket() && sockets.socket()->connected(); }, 10s));
  std::string id = submitText("ich kommen morgen");
  ASSERT_TRUE(async::runUntil([&] { return !got.empty(); }, 10s));
  auto r = WritingCorrectionPayloadMapper::fromPayload(got[0]);
  EXPECT_EQ(r.attemptId, id);
  EXPECT_TRUE(r.isComplete());

  sockets.connect(token);  // replacing leaves exactly one socket
  ASSERT_TRUE(async::runUntil([&] { return sockets.socket()->connected(); }, 10s));
  // The server learns of the old socket's close a little later, so its count is polled and not
  // read once.
  EXPECT_TRUE(async::runUntil([&] { return be.get("/__dev/writing/sockets")["connected"] == 1; }, 5s));
  sockets.disconnect();
  EXPECT_TRUE(async::runUntil([&] { return be.get("/__dev/writing/sockets")["connected"] == 0; }, 5s));
  sockets.connect("");  // an empty token opens nothing
  EXPECT_EQ(sockets.socket(), nullptr);
  // An address that already ends in a slash gets no further one, and doubled slashes are left as
  // they are.
  EXPECT_EQ(WritingSocketClient::addressFor("http://h//"), "http://h//writing");
  EXPECT_EQ(WritingSocketClient::addressFor("http://h"), "http://h/writing");
}

}  // namespace

namespace {

// The module follows the session stream: a sign-out, a server-ended session and a new
// sign-in each stop the old session's polling timers and close its socket.
TEST_F(WritingBackendTest, SessionEventsStopPollingAndCloseTheSocket) {
  struct Case {
    const char* name;
    std::function<void(SessionEvents&)> publish;
  };
  // The third case starts a new session without ending the old one first, so the start alone must
  // clear the old state.
  const std::vector<Case> cases = {
      {"signed out", [](SessionEvents& e) { e.ended(SessionEndReason::signedOut); }},
      {"revoked by the server", [](SessionEvents& e) { e.ended(SessionEndReason::revoked); }},
      {"a new sign-in", [](SessionEvents& e) { e.established("someone-else"); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The override points the client at the test server. Its token callback yields nothing; the
    // test passes the token to connect itself.
    container::Container c({writingSocketClientProvider.overrideWith([this](container::Ref&) {
      return std::make_shared<WritingSocketClient>(
          be.baseUrl(), []() -> async::Task<std::optional<std::string>> { co_return std::nullopt; });
    })});
    // Read for their effect, not their value: the binders must exist before the event is
    // published, or nothing would react to it.
    c.read(writingCorrectionWsBinderProvider);
    c.read(writingSessionBinderProvider);
    auto sockets = c.read(writingSocketClientProvider);
    sockets->connect(token);
    ASSERT_TRUE(async::runUntil([&] { return be.get("/__dev/writing/sockets")["connected"] == 1; }, 10s));
    auto coordinator = c.read(writingCorrectionCoordinatorProvider);
    // No submission stands behind this id; pending state and timers are all the test needs.
    coordinator->registerPending("a1", "1");
    coordinator->scheduleFallbackPolling("a1", "1");
    EXPECT_TRUE(coordinator->hasTimers("a1"));

    k.publish(*c.read(sessionEventsProvider));
    // Checked with no turn of the main loop in between: the clearing happens while the event is
    // being published. Only the server's view of the close needs waiting for.
    EXPECT_EQ(coordinator->timerCount(), 0u);
    EXPECT_FALSE(coordinator->isPending("a1"));
    EXPECT_EQ(sockets->socket(), nullptr);
    EXPECT_TRUE(async::runUntil([&] { return be.get("/__dev/writing/sockets")["connected"] == 0; }, 5s));
  }
}

}  // namespace
