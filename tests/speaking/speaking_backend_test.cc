// The speaking repository, the live session client and the controller against
// tools/dev-backend: real HTTP, the JSON on the wire, the refusals, and the session end.

#include <gtest/gtest.h>

#include "app/storage/session/session_events.h"
#include "app/features/speaking/data/speaking_repository.h"
#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/speaking_feature.h"
#include "storage/store_fixture.h"
#include "support/app_session.h"
#include "support/dev_backend.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;

namespace {

// Runs the speaking repository, live client and controller over real HTTP against a DevBackend
// owned by the fixture. SetUp logs in first because the bearer token becomes a default header of
// the client, then builds the repository on that client and the test's preferences, and last
// clears the request log so that the login is not counted. The tests steer the server through
// /__dev/speaking/config, drive coroutines to their end with run, and compare three views of one
// action: the returned value, the locally stored attempts and the requests the server recorded.
class SpeakingBackendTest : public sorvani::app::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    auto r = be.request("POST", "/api/auth/login", json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}});
    ASSERT_EQ(r.status, 200);
    token = r.body["accessToken"];
    http::ClientOptions o;
    o.baseUrl = be.baseUrl();
    o.headers = {{"Authorization", "Bearer " + token}};
    client = http::HttpClient::create(o);
    auto* p = &prefs();
    attempts = std::make_shared<SpeakingAttemptsLocalStorage>(PracticeStorageBucket{}, p);
    // The repository gets callbacks instead of values, so a test can flip remoteSync after SetUp
    // and the next call sees it. They capture this, which ties the repository to the fixture's
    // lifetime.
    repo = std::make_shared<SpeakingRepositoryImpl>(
        client, std::make_shared<OfflineSubmitQueue>(p), [this] { return attempts; }, [this] { return remoteSync; }, p);
    be.del("/__dev/requests");
  }
  std::vector<json> speakingRequests() {
    std::vector<json> out;
    // rfind with position 0 matches only at the start of the path, so this is a prefix test and
    // the /__dev/speaking calls do not count.
    for (auto& r : be.requests())
      if (r["path"].get<std::string>().rfind("/api/speaking", 0) == 0) out.push_back(r);
    return out;
  }

  // Declared before the client and the repository, so it is destroyed after them and the server
  // outlives whatever still holds a connection to it.
  DevBackend be;
  std::string token;
  bool remoteSync = true;
  std::shared_ptr<http::HttpClient> client;
  std::shared_ptr<SpeakingAttemptsLocalStorage> attempts;
  std::shared_ptr<SpeakingRepositoryImpl> repo;
};

TEST_F(SpeakingBackendTest, PartListIsFetchedOnceAndCarriesLocalProgress) {
  auto first = run(repo->getExerciseTypes());
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(speakingCardTitle(first[0]), "Ein Abschiedsfest für eine Kollegin");
  EXPECT_EQ(speakingCardTitle(first[1]), "Homeoffice – Fluch oder Segen?");
  EXPECT_EQ(speakingCardTitle(first[2]), "Über ein Thema sprechen");
  EXPECT_EQ(be.requests("/api/speaking/teils").size(), 1u);

  // The server's list changes: the cached one is still used, without a request.
  be.post("/__dev/speaking/config", {{"teils", json::array({{{"id", "9"}, {"progress", 40}}})}});
  // The local attempts are stored under part ids 1 and 2, with scores 0 and 140. They must show up
  // in the cached list, which proves that progress is merged at read time and not frozen into the
  // cache.
  run(attempts->appendAttempt(sorvani::app::testing::attempt("a", "2030-01-01T10:00:00Z", 0), "1"));
  run(attempts->appendAttempt(sorvani::app::testing::attempt("b", "2030-01-01T10:00:00Z", 140), "2"));
  auto again = run(repo->getExerciseTypes());
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].progress, 0);    // a newest score of 0 leaves the server's value
  EXPECT_EQ(again[1].progress, 100);  // clamped
  EXPECT_EQ(be.requests("/api/speaking/teils").size(), 1u);
}

TEST_F(SpeakingBackendTest, AWronglyTypedPartFailsTheListAndCachesNothing) {
  be.post("/__dev/speaking/config", {{"teils", json::array({{{"id", "1"}, {"title", 5}}})}});
  EXPECT_THROW(run(repo->getExerciseTypes()), SpeakingFormatError);
  // A null teils takes the override away, and the next read returns the usual three parts. Had the
  // failed answer been cached, this read could not succeed.
  be.post("/__dev/speaking/config", {{"teils", nullptr}});
  EXPECT_EQ(run(repo->getExerciseTypes()).size(), 3u);
}

TEST_F(SpeakingBackendTest, APartListAboveTheDevicesCapIsStillShownWhole) {
  // Titles too long for the device's part-list cache: nothing of it is kept, all of it is shown.
  const std::string longTitle(20000, 'x');
  // Three titles of 20000 characters make about 60000 characters for the whole list.
  auto teils = json::array();
  for (const char* id : {"1", "2", "3"}) teils.push_back({{"id", id}, {"title", longTitle}});
  be.post("/__dev/speaking/config", {{"teils", teils}});
  auto types = run(repo->getExerciseTypes());
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[2].id, "3");
  EXPECT_EQ(run(repo->getExerciseTypes()).size(), 3u);
}

TEST_F(SpeakingBackendTest, EvaluationGoesOutInOrderAndStoresOneAttempt) {
  // After the attempt id come the duration 0, the model test number 1 and the part 2. The part is
  // also the key under which the attempt is stored.
  auto r = run(repo->evaluate("11111111-1111-4111-8111-000000000001", 0, 1, 2,
                              "Ich finde das gut, weil man Zeit spart. deshalb arbeite ich gern zu Hause."));
  auto sent = be.requests("/api/speaking/evaluate");
  ASSERT_EQ(sent.size(), 1u);
  std::vector<std::string> keys;
  for (auto it = sent[0]["body"].begin(); it != sent[0]["body"].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(sent[0]["body"]["modelltestNumber"], 1);
  EXPECT_EQ(sent[0]["body"]["durationSeconds"], 0);
  // The five are teilNumber, transcript, attemptId, modelltestNumber and durationSeconds. A
  // duration of 0 is sent as 0, not left out.
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_GT(r.scores.overall, 0);
  EXPECT_FALSE(r.corrections.empty());  // "deshalb" after a full stop
  auto stored = run(attempts->getAttempts("2"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, "11111111-1111-4111-8111-000000000001");
  EXPECT_EQ(stored[0].score, std::clamp(r.scores.overall, 0, 100));
  // The same 0 that went over the wire is stored as no duration at all.
  EXPECT_FALSE(stored[0].durationSeconds.has_value());

  // The same attempt id again is re-minted by the submit routine, not refused.
  auto again = run(repo->evaluate("11111111-1111-4111-8111-000000000001", 30, 1, 2, "Noch einmal."));
  (void)again;
  // Both submissions are kept as separate attempts, so the second must carry a new id instead of
  // overwriting the first.
  stored = run(attempts->getAttempts("2"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NE(stored[0].id, stored[1].id);
}

TEST_F(SpeakingBackendTest, AnAnswerWithoutScoresIsAnErrorAndStoresNothing) {
  // Both settings of remote sync are tried, as the missing scores must stop the evaluation before
  // anything is stored in either case.
  for (bool sync : {true, false}) {
    remoteSync = sync;
    be.post("/__dev/speaking/config", {{"evaluation", {{"evaluationText", "ohne Punkte"}}}});
    // The bool becomes the digit 1 or 0 and completes the last group of the id, so the two rounds
    // use different attempt ids.
    EXPECT_THROW(run(repo->evaluate("22222222-2222-4222-8222-00000000000" + std::to_string(sync), 12, 1, 1, "Hallo.")),
                 SpeakingFormatError);
    EXPECT_TRUE(run(attempts->getAttempts("1")).empty());
  }
}

TEST_F(SpeakingBackendTest, HistoryWaitsForTheServerOnlyWhenNothingIsStored) {
  run(repo->evaluate("33333333-3333-4333-8333-000000000001", 40, 1, 3, "Ich spreche."));
  // A fresh device: nothing stored, so the list comes back after the sessions request.
  auto other = std::make_shared<SpeakingAttemptsLocalStorage>(PracticeStorageBucket::forExams(), &prefs());
  SpeakingRepositoryImpl fresh(
      client, std::make_shared<OfflineSubmitQueue>(&prefs()), [other] { return other; }, [] { return true; }, &prefs());
  auto list = run(fresh.getAttempts("3"));
  ASSERT_EQ(list.size(), 1u);
  // The id is the one sent with the evaluation above, so the entry can only have come from the
  // server.
  EXPECT_EQ(list[0].id, "33333333-3333-4333-8333-000000000001");
  EXPECT_EQ(be.requests("/api/speaking/sessions").back()["query"]["teilNumber"], "3");
}

TEST_F(SpeakingBackendTest, LiveClientGrantsEndsAndListsTopics) {
  SpeakingLiveApiClient api(client);
  auto topics = run(api.listVessaTopics());
  ASSERT_GE(topics.size(), 2u);
  EXPECT_EQ(topics[0].id, "b1-t2-001");
  SpeakingLiveSessionService service(std::make_shared<SpeakingLiveApiClient>(client));
  // The blanks around the topic id must be gone in the request body, which is checked two lines
  // below.
  auto s = run(service.start(std::nullopt, "  " + topics[1].id + " "));
  EXPECT_EQ(s.topicTitle, topics[1].title);
  EXPECT_EQ(be.requests("/api/speaking/live-token").back()["body"], json({{"topicId", topics[1].id}}));
  auto s2 = run(service.start(2, std::nullopt));  // the first is ended before the next grant
  auto live = be.get("/__dev/speaking/live");
  EXPECT_EQ(live["ended"], json::array({s.sessionId}));
  EXPECT_EQ(live["open"], json::array({s2.sessionId}));
  run(service.endActive());
  // Nothing is active any more, so this call sends no request. The two end requests counted below
  // are the one start made for the first session and the one for the second.
  run(service.endActive());
  EXPECT_EQ(be.requests("/api/speaking/live-session/end").size(), 2u);
}

TEST_F(SpeakingBackendTest, RefusalsBecomeMessageKeysAndNoTokenLeaks) {
  SpeakingLiveApiClient api(client);
  struct Case {
    json config;
    std::string key;
  };
  // A busy key the client does not know falls back to vessaBusyNow. The last case sets busy to
  // null, so that the 503 alone decides the outcome.
  const Case cases[] = {
      {{{"busy", "vessaBusyToday"}}, "vessaBusyToday"},
      {{{"busy", "vessaRequiresAccount"}}, "vessaRequiresAccount"},
      {{{"busy", "somethingNew"}}, "vessaBusyNow"},
      {{{"busy", nullptr}, {"liveTokenStatus", 503}}, "speakingLiveRequestFailed"},
  };
  for (const auto& c : cases) {
    be.post("/__dev/speaking/config", c.config);
    try {
      run(api.requestLiveToken(2, std::nullopt));
      // Reached only when the request did not throw, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << c.key;
    } catch (const SpeakingException& e) {
      EXPECT_EQ(e.messageKey, c.key);
      // The exception text may end up in logs, so the bearer token must not be part of it.
      EXPECT_EQ(std::string(e.what()).find(token), std::string::npos);
    }
  }
  http::ClientOptions o;
  {
    DevBackend gone;  // its port is closed once it is gone
    // The address is copied out before the scope closes, so the client below points at a port
    // where nobody listens.
    o.baseUrl = gone.baseUrl();
  }
  auto dead = http::HttpClient::create(o);
  try {
    run(SpeakingLiveApiClient(dead).requestLiveToken(2, std::nullopt));
    ADD_FAILURE();
  } catch (const SpeakingException& e) {
    // A refused connection is the server being away, not the device being offline.
    EXPECT_EQ(e.messageKey, "speakingLiveRequestFailed");
  }
}

TEST_F(SpeakingBackendTest, OnTheDesktopAStartSendsNothing) {
  auto platform = createSpeakingVessaLivePlatform();
  SpeakingVessaLiveController c(
      std::make_shared<SpeakingLiveSessionService>(std::make_shared<SpeakingLiveApiClient>(client)), platform, platform,
      platform);
  // Both forms of start, by part and by topic, must throw before any traffic.
  EXPECT_THROW(run(c.start(2, std::nullopt)), SpeakingStateError);
  EXPECT_THROW(run(c.start(std::nullopt, "b1-t2-001")), SpeakingStateError);
  run(c.stop());
  // The check covers every path below /api/speaking, so it would also catch an end request sent by
  // stop for a session that never began.
  EXPECT_TRUE(speakingRequests().empty());
}

// A platform that connects, standing in for live audio this machine does not have.
struct ConnectingPlatform : SpeakingVessaLivePlatform {
  async::Task<void> ensureMic() override { co_return; }
  async::Task<void> ensureAudioOutput() override { co_return; }
  async::Task<void> connect(SpeakingLiveSession) override { co_return; }
  async::Task<void> setMicMuted(bool) override { co_return; }
  async::Task<void> disconnect() override { co_return; }
};

TEST_F(SpeakingBackendTest, AnEndedSessionStopsTheLiveConversation) {
  sorvani::testing::TestAppSession session(
      {speakingLiveApiProvider.overrideWithValue(std::make_shared<SpeakingLiveApiClient>(client)),
       speakingVessaLivePlatformProvider.overrideWithValue(std::make_shared<ConnectingPlatform>())});
  auto& c = session.container();
  // The result is dropped on purpose: reading the provider is the test's only contact with the
  // binder, and it has to happen before the session ends.
  c.read(speakingSessionEndBinderProvider);
  auto controller = c.read(speakingVessaLiveControllerProvider);
  auto s = run(controller->start(1, std::nullopt));
  ASSERT_TRUE(controller->active());
  EXPECT_EQ(be.get("/__dev/speaking/live")["open"], json::array({s.sessionId}));
  session.events().ended(SessionEndReason::signedOut);
  // Ending the session on the server is asynchronous, so the test polls the server's own list for
  // up to five seconds instead of checking once.
  ASSERT_TRUE(async::runUntil([&] { return !be.get("/__dev/speaking/live")["ended"].empty(); }, 5s));
  EXPECT_FALSE(controller->active());
  EXPECT_TRUE(be.get("/__dev/speaking/live")["open"].empty());
}

}  // namespace
