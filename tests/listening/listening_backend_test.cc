// The listening repository, audio cache and exercise flow against tools/dev-backend on
// loopback: part lists per model test, the per-day audio cache (one download per day and
// revision), the server's two refusals, a check while the back end is unreachable, and the
// guided tour's step on the exercise, which asks the server for nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/network/config/environment.h"
#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/network/network_error_l10n.h"
#include "app/storage/session/session_events.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/listening/data/listening_exercise_local_storage.h"
#include "app/features/listening/data/listening_repository_impl.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/foundation/providers/home_providers.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/foundation/providers/product_tour.h"
#include "plugins/plugin_host.h"
#include "sorvani/plugins/audio_player.h"
#include "storage/store_fixture.h"
#include "support/dev_backend.h"

namespace sorvani::app::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TokenStore : public AuthTokenStore {
 public:
  explicit TokenStore(std::string token) : token_(std::move(token)) {}
  async::Task<std::optional<std::string>> getAuthToken() override { co_return token_; }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return std::nullopt; }
  async::Task<void> updateAuthTokens(std::string, std::string) override { co_return; }
  async::Task<void> clearUserData() override { co_return; }

 private:
  std::string token_;
};

class ListeningBackendTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    backend_ = std::make_unique<sorvani::testing::DevBackend>();
    auto login = backend_->request("POST", "/api/auth/login",
                                   {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "l1"}});
    ASSERT_EQ(login.status, 200) << login.body.dump();
    client_ = clientFor(backend_->baseUrl(), login.body["accessToken"]);
    token_ = login.body["accessToken"];
    queue_ = std::make_shared<OfflineSubmitQueue>();
    repo_ = makeRepo(client_);
  }
  void TearDown() override {
    repo_.reset();
    client_.reset();
    backend_.reset();
    StoreTest::TearDown();
  }

  std::shared_ptr<http::HttpClient> clientFor(const std::string& base, const std::string& token) {
    auto options = ApiClient::clientOptions(base);
    options.receiveTimeout = 5s;
    options.connectTimeout = 3s;
    auto client = http::HttpClient::create(options);
    auto interceptor = std::make_shared<ApiInterceptor>(std::make_shared<TokenStore>(token));
    interceptor->attach(client);
    client->addInterceptor(interceptor);
    client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());
    return client;
  }
  std::shared_ptr<ListeningRepositoryImpl> makeRepo(std::shared_ptr<http::HttpClient> client) {
    return std::make_shared<ListeningRepositoryImpl>(
        client, queue_, [] { return std::make_shared<ListeningAttemptsLocalStorage>(PracticeStorageBucket{}); },
        [] { return true; });
  }
  ListeningAudioCache cache(std::string* day) {
    ListeningAudioCache::Options o;
    o.directory = dir_ / "listening_audio_cache";
    o.dayKey = [day] { return *day; };
    o.apiBase = backend_->baseUrl();
    return ListeningAudioCache(&prefs(), client_, o);
  }
  int downloadsOf(const std::string& file) {
    auto s = backend_->get("/__dev/listening/state");
    return s["downloads"].value(file, 0);
  }
  std::vector<fs::path> filesIn(const fs::path& d) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(d, ec)) out.push_back(e.path());
    return out;
  }

  std::unique_ptr<sorvani::testing::DevBackend> backend_;
  std::shared_ptr<http::HttpClient> client_;
  std::string token_;
  std::shared_ptr<OfflineSubmitQueue> queue_;
  std::shared_ptr<ListeningRepositoryImpl> repo_;
};

// One cached list, under one key, answers for every model test; only the session wipe
// ends it. A list left by an earlier version under its old key is not read.
TEST_F(ListeningBackendTest, OnePartListIsCachedForAllModelTestsAndCarriesLocalProgress) {
  prefs().setString(ListeningTeilsLocalStorage::kRetiredByModelltestKey,
                    R"({"1":[{"id":"1","title":"Alt"}],"2":[{"id":"1","title":"Alt"}]})");
  auto one = run(repo_->getExerciseTypes(1));
  auto two = run(repo_->getExerciseTypes(2));
  ASSERT_EQ(one.types.size(), 3u);
  EXPECT_EQ(one.types[0].title, "Teil 1");
  EXPECT_EQ(two.types, one.types);  // model test 1's list
  EXPECT_EQ(backend_->requests("/api/listening/teils").size(), 1u);
  const auto stored = run(ListeningTeilsLocalStorage().readTypes());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 3u);

  // A stored attempt of 55 replaces the list's progress; the cached list answers offline.
  ListeningSubmitPayload p;
  p.attemptId = "a1";
  p.type = "2";
  p.score = 55;
  p.completedAt = "2025-03-01T10:00:00.000Z";
  run(repo_->saveAttempt(p));
  auto again = run(repo_->getExerciseTypes(3));
  EXPECT_EQ(again.types[1].progress, 55);
  EXPECT_EQ(again.types[0].progress, 0);
  EXPECT_EQ(backend_->requests("/api/listening/teils").size(), 1u);
}

TEST_F(ListeningBackendTest, ExerciseIsFetchedOnceWithANumericPartQuery) {
  auto p = run(repo_->getExercise("2", 1));
  EXPECT_EQ(p.audioId, "mt1-teil2");
  EXPECT_EQ(p.questions.size(), 2u);
  run(repo_->getExercise("2", 1));
  auto log = backend_->requests("/api/listening/exercise");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].dump().find("teil"), std::string::npos);
  EXPECT_THROW(run(repo_->getExercise("9", 1)), http::HttpError);  // a 404 reaches the caller
}

TEST_F(ListeningBackendTest, AudioCacheDownloadsOncePerDayAndRevision) {
  std::string day = "2025-03-01";
  auto c = cache(&day);
  auto grant = run(repo_->playAudio("mt1-teil1"));
  EXPECT_EQ(grant.url.rfind(backend_->baseUrl() + "/media/listening/mt1-teil1.ogg?token=", 0), 0u) << grant.url;
  EXPECT_EQ(grant.playsRemaining, 1);

  auto first = run(c.storeGrantedPlay("mt1-teil1", "r1", grant.url));
  auto second = run(c.storeGrantedPlay("mt1-teil1", "r1", grant.url));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.kind, ListeningPlayableKind::file);
  EXPECT_EQ(fs::path(first.location).parent_path(), c.directory());
  EXPECT_EQ(downloadsOf("mt1-teil1.ogg"), 1);

  // The stored grant plays again from the device without the network.
  auto stored = run(c.readStoredGrantedPlay("mt1-teil1", "r1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->location, first.location);
  EXPECT_EQ(downloadsOf("mt1-teil1.ogg"), 1);
  EXPECT_EQ(run(c.readStoredGrantedPlay("never-granted", "r1")), std::nullopt);

  // The next day empties the directory and downloads again; so does a new revision.
  day = "2025-03-02";
  run(c.storeGrantedPlay("mt1-teil1", "r1", grant.url));
  EXPECT_EQ(downloadsOf("mt1-teil1.ogg"), 2);
  run(c.storeGrantedPlay("mt1-teil1", "r2", grant.url));
  EXPECT_EQ(downloadsOf("mt1-teil1.ogg"), 3);
  EXPECT_EQ(filesIn(c.directory()).size(), 1u);

  // A file deleted behind the cache's back is fetched again.
  fs::remove(run(c.storeGrantedPlay("mt1-teil1", "r2", grant.url)).location);
  run(c.storeGrantedPlay("mt1-teil1", "r2", grant.url));
  EXPECT_EQ(downloadsOf("mt1-teil1.ogg"), 4);

  // Server texts never name a path: a revision of "../x" stays inside the directory.
  auto escaped = run(c.storeGrantedPlay("mt1-teil1", "../x", grant.url));
  EXPECT_EQ(fs::path(escaped.location).parent_path(), c.directory());
  for (const auto& f : filesIn(dir_)) {
    EXPECT_EQ(f.filename().string().find(".."), std::string::npos) << f;
  }

  // The session wipe removes keys and directory.
  run(ListeningAudioCache::clearSessionData(&prefs()));
  EXPECT_FALSE(prefs().containsKey("listening_granted_audio_urls_v1"));
}

TEST_F(ListeningBackendTest, RefusedAddressesAreNeverFetched) {
  std::string day = "2025-03-01";
  auto c = cache(&day);
  for (const char* bad : {"file:///etc/passwd", "smb://host/a.mp3", "http://127.0.0.2:1/a.mp3", "data:audio/mpeg,AA"}) {
    EXPECT_THROW(run(c.storeGrantedPlay("mt1-teil1", "r1", bad)), ListeningAudioAddressRefused) << bad;
  }
  EXPECT_EQ(run(c.readStoredGrantedPlay("mt1-teil1", "r1")), std::nullopt);
}

TEST_F(ListeningBackendTest, ADownloadCutHalfWayLeavesNoListedFile) {
  std::string day = "2025-03-01";
  auto c = cache(&day);
  auto grant = run(repo_->playAudio("mt1-teil2"));
  backend_->post("/__dev/listening/config", {{"slowDownloadMs", 4000}});
  auto store = [](ListeningAudioCache* c, std::string url, bool* failed) -> async::Task<void> {
    try {
      co_await c->storeGrantedPlay("mt1-teil2", "r1", url);
    } catch (...) {
      *failed = true;
    }
  };
  bool failed = false;
  async::spawn(store(&c, grant.url, &failed));
  ASSERT_TRUE(async::runUntil([&] { return downloadsOf("mt1-teil2.ogg") == 1; }, 10s));
  async::runUntil([] { return false; }, 300ms);
  c.cancelDownloads();  // what the end of the session does
  ASSERT_TRUE(async::runUntil([&] { return failed; }, 10s));
  for (const auto& f : filesIn(c.directory())) ADD_FAILURE() << "left behind: " << f;
  auto meta = Json::parse(prefs().getString("listening_audio_cache_meta_v2").value_or("{}"));
  EXPECT_TRUE(!meta.contains("urls") || meta["urls"].empty()) << meta.dump();
}

TEST_F(ListeningBackendTest, NoPlaysLeftIsRecognisedAndShowsItsText) {
  backend_->post("/__dev/listening/config", {{"playsAllowed", 1}});
  run(repo_->playAudio("mt1-teil3"));
  std::exception_ptr refusal;
  try {
    run(repo_->playAudio("mt1-teil3"));
  } catch (...) {
    refusal = std::current_exception();
  }
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(isListeningNoPlaysLeftError(refusal));
  EXPECT_FALSE(isListeningAudioTokenExpiredError(refusal));
  EXPECT_EQ(networkErrorToL10n(refusal, lookupAppLocalizations("de")), "Diese Aufnahme wurde bereits abgespielt.");
}

// The controller over a container whose repository talks to the dev back end.
class ListeningFlowTest : public ListeningBackendTest {
 protected:
  void SetUp() override {
    ListeningBackendTest::SetUp();
    ApiClient::setInstance(nullptr);
    auto repo = repo_;
    auto client = client_;
    auto base = backend_->baseUrl();
    // The client also asks for the week whose number a check sends.
    container_ = std::make_unique<container::Container>(std::vector<container::Override>{
        listeningRepositoryProvider.overrideWithValue(repo), apiClientProvider.overrideWithValue(client),
        listeningAudioCacheProvider.overrideWith([client, base, this](container::Ref&) {
          ListeningAudioCache::Options o;
          o.directory = dir_ / "listening_audio_cache";
          o.apiBase = base;
          return std::make_shared<ListeningAudioCache>(&prefs(), client, o);
        })});
  }
  void TearDown() override {
    container_.reset();
    ListeningBackendTest::TearDown();
  }
  std::unique_ptr<ListeningExerciseController> controller(std::string teil, bool timed,
                                                          ListeningExerciseController::Hooks h = {},
                                                          engine::PluginBus* messenger = nullptr) {
    h.showError = [this](const std::string& t) { errors_.push_back(t); };
    h.showInfo = [this](const std::string& t) { infos_.push_back(t); };
    return std::make_unique<ListeningExerciseController>(*container_, teil, timed, h, messenger);
  }
  std::unique_ptr<container::Container> container_;
  std::vector<std::string> errors_, infos_;
};

TEST_F(ListeningFlowTest, AnExpiredAudioTokenCausesExactlyOneForcedRefresh) {
  auto ctl = controller("1", true);
  auto payload = run(repo_->getExercise("1", 1));
  ctl->setPayload(payload);
  backend_->post("/__dev/listening/config", {{"expireNextPlays", 1}});
  auto source = run(ctl->prefetchExamAudioDuringCountdown());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->kind, ListeningPlayableKind::file);
  EXPECT_EQ(backend_->requests("/api/listening/audio/mt1-teil1/play").size(), 2u);
  EXPECT_EQ(ctl->grantRequests(), 2);

  // The same recording later on the same day: played from the device, no grant.
  auto later = controller("1", true);
  later->setPayload(payload);
  auto again = run(later->prefetchExamAudioDuringCountdown());
  ASSERT_TRUE(again);
  EXPECT_EQ(later->grantRequests(), 0);
  EXPECT_EQ(downloadsOf("mt1-teil1.ogg"), 1);
}

TEST_F(ListeningFlowTest, NoPlaysLeftIsNotAskedForAgain) {
  backend_->post("/__dev/listening/config", {{"playsAllowed", 0}});
  auto ctl = controller("2", false);
  ctl->setPayload(run(repo_->getExercise("2", 1)));
  run(ctl->requestAndPlay());
  EXPECT_TRUE(ctl->noPlaysLeft());
  ASSERT_EQ(infos_.size(), 1u);
  EXPECT_EQ(infos_[0], "Diese Aufnahme wurde bereits abgespielt.");
  run(ctl->requestAndPlay());
  EXPECT_EQ(backend_->requests("/api/listening/audio/mt1-teil2/play").size(), 1u);
  EXPECT_EQ(ctl->playsLeft(), 0);
}

TEST_F(ListeningFlowTest, EveryCheckWhileTheBackEndIsUnreachableIsQueuedUnderItsOwnIdAndReplayedOnce) {
  auto payload = run(repo_->getExercise("1", 1));
  // Every submission is cut before it is stored: the network failed.
  backend_->fault({{"path", "/api/listening/submit"}, {"drop", true}});
  auto ctl = controller("1", false);
  ctl->setPayload(payload);
  ctl->setAnswer("q1", "+");
  ctl->setAnswer("q2", "-");
  run(ctl->check());
  EXPECT_FALSE(ctl->reviewing());
  ASSERT_EQ(errors_.size(), 1u);
  run(ctl->check());  // the same answers again: a press of its own, under a new id
  EXPECT_EQ(queue_->loadNow().size(), 2u);
  auto attempts = run(repo_->getAttempts("1"));
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_NE(attempts[0].id, attempts[1].id);
  for (const auto& a : attempts) {
    EXPECT_EQ(a.feedback, "pending");
    EXPECT_EQ(a.score, 0);
  }

  ctl->setAnswer("q3", "+");
  run(ctl->check());
  EXPECT_EQ(queue_->loadNow().size(), 3u);

  backend_->del("/__dev/faults");
  run(flushOfflineSubmitQueue(client_, *queue_));
  EXPECT_TRUE(queue_->loadNow().empty());
  auto stored = backend_->get("/__dev/submissions")["stored"];
  std::set<std::string> ids;
  for (auto& s : stored) ids.insert(s["attemptId"].get<std::string>());
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(ListeningFlowTest, CheckReviewAndSaveStoreOneAttemptWithItsCorrection) {
  // The dashboard as it was before the exercise.
  const int attemptsBefore = run(container_->future(homeDataProvider)).attemptsTotal;
  auto payload = run(repo_->getExercise("1", 1));
  auto ctl = controller("1", false);
  ctl->setPayload(payload);
  ctl->setAnswer("q1", "+");
  ctl->setAnswer("q2", "+");  // wrong: the key says "-"
  run(ctl->check());
  ASSERT_TRUE(ctl->reviewing()) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(ctl->answerKey(), (ListeningAnswers{{"q1", "+"}, {"q2", "-"}, {"q3", "+"}}));
  ctl->setAnswer("q1", "-");  // answers stand still in the review
  EXPECT_EQ(ctl->answers().at("q1"), "+");
  auto args = run(ctl->save());
  ASSERT_TRUE(args);
  EXPECT_EQ(args->correctCount, 1);
  EXPECT_EQ(args->totalQuestions, 3);
  EXPECT_EQ(args->score, 33);
  auto detail = run(repo_->getAttemptDetail("1", args->attemptId));
  ASSERT_TRUE(detail);
  EXPECT_TRUE(listeningHasCorrige(*detail));
  EXPECT_EQ(detail->attempt.score, 33);
  // The dashboard asks the back end again and shows it first.
  auto home = run(container_->future(homeDataProvider));
  EXPECT_EQ(home.attemptsTotal, attemptsBefore + 1);
  ASSERT_FALSE(home.attempts.empty());
  EXPECT_EQ(home.attempts[0].moduleId, "horen");
  EXPECT_EQ(home.attempts[0].score, 33);

  // The server's history lists it; the stored correction survives the sync.
  run(repo_->syncAttemptsFromRemote("1"));
  auto list = run(repo_->getAttempts("1"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, args->attemptId);
  EXPECT_TRUE(listeningHasCorrige(*run(repo_->getAttemptDetail("1", args->attemptId))));
}

TEST_F(ListeningFlowTest, ExamModeCountsDownPrefetchesAndPlaysTheRecordingToItsEnd) {
  sorvani::test::PluginHost audio("AudioPlayerPlugin", audio_player_plugin_register_with_registrar);
  bool ended = false, playing = false, completed = false;
  ListeningExerciseController::Hooks h;
  h.countdownEnded = [&] { ended = true; };
  h.playerPlaying = [&] { playing = true; };
  auto ctl = controller("3", true, h, &audio.messenger());
  ctl->payloadShown(run(repo_->getExercise("3", 1)));
  EXPECT_EQ(ctl->prepCount(), 3);
  ASSERT_TRUE(async::runUntil([&] { return ended; }, 10s));
  EXPECT_TRUE(ctl->started());
  EXPECT_TRUE(ctl->examTimerStarted() || async::runUntil([&] { return ctl->examTimerStarted(); }, 2s));
  EXPECT_GT(ctl->remainingSeconds(), 19 * 60);  // 20 minutes of the part list, ticking
  EXPECT_LE(ctl->remainingSeconds(), 20 * 60);
  ASSERT_TRUE(async::runUntil([&] { return playing; }, 15s)) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_TRUE(ctl->playing());
  EXPECT_FALSE(ctl->playButtonAction().has_value());  // no pause in exam mode
  EXPECT_EQ(ctl->grantRequests(), 1);
  EXPECT_EQ(ctl->playsLeft(), 1);
  // The recording plays to its end (a few seconds of speech).
  ASSERT_TRUE(async::runUntil(
      [&] {
        completed = !ctl->playing();
        return completed;
      },
      30s));
  // Played to the end, the cached file may be played again without a new grant.
  ASSERT_TRUE(ctl->playButtonAction());
  (*ctl->playButtonAction())();
  ASSERT_TRUE(async::runUntil([&] { return ctl->playing(); }, 5s));
  EXPECT_EQ(ctl->grantRequests(), 1);
  EXPECT_TRUE(errors_.empty()) << errors_[0];
  ctl.reset();  // leaving the page stops its timers and releases the player
  async::drainPending();
}

// The card's times and slider while a recording of the back end plays: streamed from its
// address (training) and from the device (exam). The total is the recording's own length
// from the start, and the slider moves through it instead of standing at either end.
TEST_F(ListeningFlowTest, TheAudioCardShowsTheRealLengthAndAMovingPosition) {
  // Training streams the granted address, which the app fetches only from its API's origin.
  g_setenv("SORVANI_API_BASE_URL", backend_->baseUrl().c_str(), true);
  ASSERT_EQ(Environment::apiBaseUrl(), backend_->baseUrl()) << "read earlier in this process";
  sorvani::test::PluginHost audio("AudioPlayerPlugin", audio_player_plugin_register_with_registrar);
  for (bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "exam: played from the device" : "training: streamed");
    auto ctl = controller("1", timed, {}, &audio.messenger());
    ctl->setPayload(run(repo_->getExercise("1", 1)));
    if (timed) {
      ASSERT_TRUE(run(ctl->prefetchExamAudioDuringCountdown()));
    }
    async::spawn(ctl->requestAndPlay(), "play");
    // mt1-teil1.ogg lasts a little over ten seconds.
    ASSERT_TRUE(async::runUntil([&] { return ctl->playing() && ctl->durationLabel() != "00:00"; }, 10s))
        << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(ctl->durationLabel(), "00:10");
    std::vector<double> progress;
    std::vector<std::string> positions;
    async::runUntil(
        [&] {
          progress.push_back(ctl->progress());
          positions.push_back(ctl->positionLabel());
          EXPECT_EQ(ctl->durationLabel(), "00:10");
          return positions.back() >= "00:03";
        },
        8s);
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.back(), 0.2);
    EXPECT_LT(progress.back(), 0.6);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(positions.back(), "00:03");
    ctl.reset();
    async::drainPending();
  }
}

TEST_F(ListeningFlowTest, TheSessionEndStopsTheCountdownThePrefetchAndItsDownload) {
  container_->read(listeningSessionEndBinderProvider);
  auto events = container_->read(sessionEventsProvider);
  backend_->post("/__dev/listening/config", {{"slowDownloadMs", 6000}});
  bool countdownEnded = false;
  ListeningExerciseController::Hooks h;
  h.countdownEnded = [&] { countdownEnded = true; };
  auto ctl = controller("3", true, h);
  ctl->payloadShown(run(repo_->getExercise("3", 1)));
  // The exam mode fetches the recording during the 3-2-1; the download is under way.
  ASSERT_TRUE(async::runUntil([&] { return downloadsOf("mt1-teil3.ogg") == 1; }, 10s));
  const int count = ctl->prepCount();
  // Services the controller reached may subscribe for the container's life; the controller's
  // own subscription is the one that must go with it.
  const auto withController = events->subscriberCount();

  events->ended(SessionEndReason::signedOut);
  EXPECT_TRUE(ctl->sessionEnded());
  EXPECT_FALSE(ctl->playButtonAction());
  // Past the next ticks of the countdown: it stands still and nothing starts.
  async::runUntil([] { return false; }, 2500ms);
  EXPECT_EQ(ctl->prepCount(), count);
  EXPECT_FALSE(ctl->started());
  EXPECT_FALSE(countdownEnded);
  EXPECT_FALSE(ctl->playing());
  // The cut download left nothing behind.
  for (const auto& f : filesIn(dir_ / "listening_audio_cache")) {
    if (f.filename().string().find(".ogg") != std::string::npos) ADD_FAILURE() << "left behind: " << f;
  }
  EXPECT_EQ(ctl->grantRequests(), 1);
  ctl.reset();
  EXPECT_EQ(events->subscriberCount(), withController - 1);
  async::drainPending();
}

// The controller while the guided tour runs: the tour at its step `step`.
class ListeningTourTest : public ListeningFlowTest {
 protected:
  ProductTourCoordinator& tour() { return container_->read(productTourCoordinatorProvider.notifier()); }
  void tourAt(int step) {
    tour().startReplay();
    for (int i = 0; i < step; ++i) run(tour().next());
  }
  ListeningExercisePayload samplePayload(const std::string& teil) {
    return run(container_->future(listeningExerciseSessionProvider(teil)));
  }
  // Nothing of the listening module reached the server.
  void expectNoListeningRequests() {
    for (const auto& r : backend_->requests()) {
      EXPECT_EQ(r.value("path", "").rfind("/api/listening", 0), std::string::npos) << r.dump();
    }
  }
};

TEST_F(ListeningTourTest, TheTourStepStartsAtOnceWithSampleAnswersAndChecksThemOnTheDevice) {
  tourAt(5);
  ASSERT_TRUE(listeningTourShowsExerciseStep(tour().state()));
  const auto payload = samplePayload("1");
  ASSERT_EQ(payload.contentRevision, "product-tour-horen-1");
  bool counted = false;
  ListeningExerciseController::Hooks h;
  h.countdownEnded = [&] { counted = true; };
  auto ctl = controller("1", false, h);
  ctl->payloadShown(payload);
  ASSERT_TRUE(async::runUntil([&] { return ctl->started(); }, 2s));
  EXPECT_FALSE(counted) << "the tour's step has no 3-2-1";
  EXPECT_EQ(ctl->prepCount(), 3);
  EXPECT_EQ(ctl->answers(), (ListeningAnswers{{"q11", "+"}, {"q12", "+"}}));

  // The sample has no recording: no control, and nothing asks for a grant.
  EXPECT_FALSE(ctl->playbackAllowed());
  EXPECT_FALSE(ctl->playButtonAction());
  run(ctl->requestAndPlay());
  EXPECT_FALSE(run(ctl->prefetchExamAudioDuringCountdown()));
  EXPECT_EQ(ctl->grantRequests(), 0);

  // The check reviews on the device, every answer right (a changed one too); the save
  // then does nothing.
  ctl->setAnswer("q12", "b");
  EXPECT_FALSE(run(ctl->onActionPressed()));
  ASSERT_TRUE(ctl->reviewing());
  EXPECT_EQ(ctl->answerKey(), (ListeningAnswers{{"q11", "+"}, {"q12", "b"}}));
  EXPECT_EQ(listeningCorrectCount(ctl->answerKey(), ctl->answers(), &payload.questions), 2);
  EXPECT_TRUE(infos_.empty()) << infos_[0];
  EXPECT_TRUE(errors_.empty()) << errors_[0];
  EXPECT_FALSE(run(ctl->onActionPressed()));
  EXPECT_TRUE(ctl->reviewing());
  EXPECT_TRUE(queue_->loadNow().empty());
  EXPECT_FALSE(prefs().containsKey(ListeningAttemptsLocalStorage::kBaseKey)) << "an attempt was stored";
  expectNoListeningRequests();
}

TEST_F(ListeningTourTest, LeavingTheStepResetsThePageAndEndingTheTourThereStartsNothing) {
  // Moving on: the page starts over as an ordinary training run of the sample.
  tourAt(5);
  auto ctl = controller("1", false);
  ctl->payloadShown(samplePayload("1"));
  ASSERT_TRUE(async::runUntil([&] { return ctl->started(); }, 2s));
  run(ctl->check());
  ASSERT_TRUE(ctl->reviewing());
  run(tour().next());
  EXPECT_FALSE(ctl->started());
  EXPECT_FALSE(ctl->reviewing());
  EXPECT_FALSE(ctl->payload());
  EXPECT_TRUE(ctl->answers().empty());
  EXPECT_TRUE(ctl->answerKey().empty());
  EXPECT_TRUE(ctl->playbackAllowed());
  ctl->payloadShown(samplePayload("1"));
  ASSERT_TRUE(async::runUntil([&] { return ctl->started(); }, 6s)) << "the countdown ran";
  EXPECT_TRUE(ctl->answers().empty()) << "no sample answers outside the step";
  EXPECT_TRUE(ctl->playButtonAction());

  // Skipped on the step: the page waits at 3 and never starts.
  tourAt(5);
  auto here = controller("1", false);
  here->payloadShown(samplePayload("1"));
  ASSERT_TRUE(async::runUntil([&] { return here->started(); }, 2s));
  run(tour().skip());
  EXPECT_TRUE(here->tourEndedHere());
  EXPECT_FALSE(here->started());
  here->payloadShown(run(repo_->getExercise("1", 1)));
  async::runUntil([] { return false; }, 1500ms);
  EXPECT_FALSE(here->started());
  EXPECT_EQ(here->prepCount(), 3);
  EXPECT_FALSE(here->playButtonAction());
  run(here->requestAndPlay());
  EXPECT_EQ(here->grantRequests(), 0);
}

}  // namespace
}  // namespace sorvani::app::testing
