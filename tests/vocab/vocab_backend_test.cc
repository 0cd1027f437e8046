// The vocabulary repository, service and reconnect binder over the app's real HTTP client
// against tools/dev-backend on loopback: the cache and its fallbacks, search, entries, the
// status upload with its refusals and kept failures, and the end of a session.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/network/api_client.h"
#include "app/storage/session/session_events.h"
#include "app/features/vocab/data/vocab_local_storage.h"
#include "app/features/vocab/data/vocab_repository_impl.h"
#include "app/features/vocab/domain/vocab_service.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "support/dev_backend.h"
#include "support/app_session.h"

namespace sorvani::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;
using sorvani::testing::MemoryTokenStore;

class VocabBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  // The app container the HTTP layer reports a session end to.
  std::unique_ptr<sorvani::testing::TestAppSession> session;

  void SetUp() override {
    backend->reset();
    dir = fs::temp_directory_path() / ("vocab-be-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
    tokens = std::make_shared<MemoryTokenStore>();
    api = std::make_unique<ApiClient>(backend->baseUrl(), tokens);
    session = std::make_unique<sorvani::testing::TestAppSession>();
    signIn();
    store = std::make_shared<VocabLocalStorage>(prefs.get());
    repo = makeRepo("fr");
  }
  void signIn() {
    http::Options o;
    o.extras[ApiInterceptor::kSkipAuthHeader] = true;
    o.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
    auto login = async::runUntilDone(api->client()->post(
        "/api/auth/login", json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "vocab-1"}},
        o));
    tokens->access = login.data["accessToken"].get<std::string>();
    tokens->refresh = login.data["refreshToken"].get<std::string>();
    userId = login.data["student"]["id"].dump();
  }
  void TearDown() override {
    repo.reset();
    prefs.reset();
    fs::remove_all(dir);
  }

  std::shared_ptr<VocabRepositoryImpl> makeRepo(std::string lang, VocabRepositoryImpl::NowFn now = {}) {
    return std::make_shared<VocabRepositoryImpl>(
        api->client(), store, [lang] { return lang; }, std::move(now));
  }
  template <class T>
  T run(async::Task<T> t) {
    return async::runUntilDone(std::move(t), 20s);
  }
  void run(async::Task<void> t) { async::runUntilDone(std::move(t), 20s); }
  std::vector<json> uploads() {
    auto all = backend->get("/__dev/vocab/progress")["uploads"];
    return {all.begin(), all.end()};
  }
  VocabStatusMap pending() { return run(store->readPending()); }
  VocabStatusMap progress() { return run(store->readProgress()); }
  // Lets spawned uploads finish.
  void drain() {
    async::runUntil([] { return false; }, 300ms);
  }

  static DevBackend* backend;
  fs::path dir;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::shared_ptr<MemoryTokenStore> tokens;
  std::unique_ptr<ApiClient> api;
  std::shared_ptr<VocabLocalStorage> store;
  std::shared_ptr<VocabRepositoryImpl> repo;
  std::string userId;
};

DevBackend* VocabBackend::backend = nullptr;

TEST_F(VocabBackend, WeekIsCachedAndServedWhenTheBackEndIsDown) {
  auto week = run(repo->getOfTheWeek());
  ASSERT_FALSE(week.isEmpty());
  EXPECT_EQ(week.modelltestNumber, 3);
  EXPECT_EQ(week.nouns.front().lemma, "Bahnhof");
  EXPECT_EQ(backend->requests("/api/vocab/of-the-week").size(), 1u);
  // Fresh: no second download.
  run(repo->getOfTheWeek());
  EXPECT_EQ(backend->requests("/api/vocab/of-the-week").size(), 1u);
  // Another language is not fresh; with the back end down the old cache is served anyway.
  auto en = makeRepo("en");
  backend->fault({{"path", "/api/vocab/of-the-week"}, {"drop", true}});
  auto fallback = run(en->getOfTheWeek());
  EXPECT_EQ(fallback.nouns.size(), week.nouns.size());
  EXPECT_GE(backend->requests("/api/vocab/of-the-week").size(), 2u);
  // Without a cache the failure reaches the caller.
  run(store->clearAll());
  EXPECT_THROW(run(en->getOfTheWeek()), http::HttpError);
}

TEST_F(VocabBackend, SearchFallsBackToTheCacheOnlyWithoutAnAnswer) {
  auto hits = run(repo->search("  bahn "));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].id, "n-bahnhof");
  // No cache and no connection: the failure reaches the caller.
  backend->fault({{"path", "/api/vocab/search"}, {"drop", true}});
  EXPECT_THROW(run(repo->search("bahn")), http::HttpError);
  run(repo->getOfTheWeek());
  backend->fault({{"path", "/api/vocab/search"}, {"drop", true}});
  auto offline = run(repo->search("GARE "));
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0].lemma, "Bahnhof");
  backend->del("/__dev/faults");
  backend->fault({{"path", "/api/vocab/search"}, {"status", 500}});
  EXPECT_THROW(run(repo->search("gare")), http::HttpError);
}

TEST_F(VocabBackend, EntriesComeFromTheWeekUnlessTheyLackSenses) {
  auto e = run(repo->getEntry("v-gehen"));
  EXPECT_EQ(e.lemma, "gehen");
  EXPECT_EQ(e.article, std::nullopt);
  ASSERT_TRUE(e.conjugation);
  EXPECT_EQ(e.conjugation->praesens[1], (std::pair<std::string, std::string>{"du", "gehst"}));
  EXPECT_TRUE(backend->requests("/api/vocab/entries/v-gehen").empty());
  // An id outside the week: one request, path segment escaped.
  EXPECT_THROW(run(repo->getEntry("../of-the-week")), http::HttpError);
  auto r = backend->requests();
  bool escaped = false;
  for (const auto& x : r) escaped |= x.dump().find("..%2Fof-the-week") != std::string::npos;
  EXPECT_TRUE(escaped);
}

TEST_F(VocabBackend, OfflineMarksUploadOnceAfterReconnection) {
  run(repo->getOfTheWeek());
  backend->fault({{"pathPrefix", "/api/vocab/entries/"}, {"method", "PUT"}, {"drop", true}});
  run(repo->updateProgress("n-bahnhof", VocabStatus::known));
  run(repo->updateProgress("v-gehen", VocabStatus::learning));
  EXPECT_EQ(pending().size(), 2u);
  EXPECT_TRUE(uploads().empty());
  // The week shows the local statuses at once.
  auto week = run(repo->getOfTheWeek());
  EXPECT_EQ(week.nouns.front().progressStatus, VocabStatus::known);
  drain();

  // Back online: the binder starts one upload.
  backend->del("/__dev/faults");
  // Drive the online flag from a state holder.
  static const container::StateProvider<std::optional<bool>> flag(
      [](const container::Ref&) { return std::optional<bool>(); });
  container::Container c2({vocabRepositoryProvider.overrideWithValue(std::shared_ptr<VocabRepository>(repo)),
                           isOnlineProvider.overrideWith([](container::Ref& ref) {
                             auto v = ref.watch(flag);
                             return v ? container::AsyncValue<bool>::data(*v) : container::AsyncValue<bool>::loading();
                           })});
  c2.read(vocabReconnectBinderProvider);  // as the module's registration starts it: read once
  c2.read(flag.notifier()).set(true);     // starting online uploads nothing through the binder
  drain();
  EXPECT_TRUE(uploads().empty());
  c2.read(flag.notifier()).set(false);
  drain();
  c2.read(flag.notifier()).set(true);
  async::runUntil([&] { return pending().empty(); }, 5s);
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(uploads().size(), 2u);
  c2.read(flag.notifier()).set(true);
  drain();
  EXPECT_EQ(uploads().size(), 2u);
}

TEST_F(VocabBackend, UploadKeepsWhatWasNotDefinitelyRefused) {
  run(repo->getOfTheWeek());
  // 401 (after the one refresh and retry) keeps the status and stops the pass.
  backend->fault({{"pathPrefix", "/api/vocab/entries/"},
                  {"method", "PUT"},
                  {"status", 401},
                  {"code", "INVALID_ACCESS_TOKEN"},
                  {"times", 4}});
  run(repo->updateProgress("n-bahnhof", VocabStatus::known));
  EXPECT_EQ(pending(), (VocabStatusMap{{"n-bahnhof", "known"}}));
  EXPECT_TRUE(uploads().empty());
  backend->del("/__dev/faults");
  signIn();  // the 401 storm ended that session
  // 429 and 503 keep; 404 and 422 drop and the pass goes on.
  for (int status : {429, 503, 403, 409}) {
    backend->fault({{"pathPrefix", "/api/vocab/entries/"}, {"method", "PUT"}, {"status", status}, {"times", 1}});
    run(repo->flushPending());
    EXPECT_EQ(pending().size(), 1u) << status;
  }
  run(store->setPending("ghost", "known"));
  run(repo->flushPending());  // bahnhof uploads; the unknown word answers 404 and is dropped
  EXPECT_TRUE(pending().empty());
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0]["entryId"], "n-bahnhof");
  run(store->setPending("v-gehen", "learning"));
  backend->fault({{"pathPrefix", "/api/vocab/entries/"}, {"method", "PUT"}, {"status", 422}, {"times", 1}});
  run(repo->flushPending());
  EXPECT_TRUE(pending().empty());
}

TEST_F(VocabBackend, QuickMarksOfOneWordKeepTheirOrder) {
  run(repo->getOfTheWeek());
  auto a = repo->updateProgress("a-ruhig", VocabStatus::known);
  auto b = repo->updateProgress("a-ruhig", VocabStatus::learning);
  async::spawn(std::move(a));
  run(std::move(b));
  async::runUntil([&] { return pending().empty(); }, 5s);
  EXPECT_EQ(progress(), (VocabStatusMap{{"a-ruhig", "learning"}}));
  EXPECT_TRUE(pending().empty());
  auto server = backend->get("/__dev/vocab/progress")["statuses"];
  ASSERT_FALSE(server.empty());
  EXPECT_EQ(server.begin().value()["a-ruhig"], "learning");
}

TEST_F(VocabBackend, ServerStatusesMergeUnlessPendingLocally) {
  // The server knows "known" for the station from an earlier upload.
  run(repo->updateProgress("n-bahnhof", VocabStatus::known));
  run(store->clearAll());
  run(store->setProgress("n-bahnhof", "learning"));
  run(store->setPending("n-bahnhof", "learning"));
  backend->fault({{"pathPrefix", "/api/vocab/entries/"}, {"method", "PUT"}, {"drop", true}});
  auto week = run(repo->getOfTheWeek());
  EXPECT_EQ(week.nouns.front().progressStatus, VocabStatus::learning) << "the pending local status wins";
  drain();
  backend->del("/__dev/faults");
  run(repo->flushPending());
  run(store->setProgress("n-wohnung", "learning"));
  EXPECT_EQ(progress().front(), (std::pair<std::string, std::string>{"n-bahnhof", "learning"}));
}

TEST_F(VocabBackend, TheEndOfTheSessionStopsDownloadsAndUploads) {
  // A download that answers after the wipe stores nothing.
  backend->fault({{"path", "/api/vocab/of-the-week"}, {"delayMs", 400}, {"times", 1}});
  bool done = false;
  async::spawn([](std::shared_ptr<VocabRepositoryImpl> r, bool* d) -> async::Task<void> {
    try {
      co_await r->getOfTheWeek();
    } catch (...) {
    }
    *d = true;
  }(repo, &done));
  async::runUntil([] { return false; }, 100ms);
  advanceSessionEpoch();
  run(store->clearAll());
  async::runUntil([&] { return done; }, 5s);
  EXPECT_FALSE(run(store->readWeek()).has_value());

  // An upload pass stops at the end of the session; the running request is cancelled.
  run(repo->getOfTheWeek());
  run(store->setPending("n-bahnhof", "known"));
  run(store->setPending("v-gehen", "known"));
  backend->fault({{"pathPrefix", "/api/vocab/entries/"}, {"method", "PUT"}, {"delayMs", 500}});
  bool flushed = false;
  async::spawn([](std::shared_ptr<VocabRepositoryImpl> r, bool* d) -> async::Task<void> {
    co_await r->flushPending();
    *d = true;
  }(repo, &flushed));
  async::runUntil([] { return false; }, 100ms);
  // Through the session stream, as the app ends it.
  container::Container c({vocabRepositoryProvider.overrideWithValue(std::shared_ptr<VocabRepository>(repo))});
  c.read(vocabSessionEndBinderProvider);
  c.read(vocabRepositoryProvider);  // in use, as an open page holds it
  c.read(sessionEventsProvider)->ended(SessionEndReason::expired);
  async::runUntil([&] { return flushed; }, 5s);
  EXPECT_TRUE(flushed) << "the pass did not end";
  async::runUntil([] { return false; }, 1200ms);
  // The request already on the wire may still reach the server; the next word is never sent,
  // and nothing is taken off the pending list after the end.
  EXPECT_LE(uploads().size(), 1u);
  EXPECT_EQ(pending().size(), 2u);
}

TEST_F(VocabBackend, QuizAttemptsStayOnTheDeviceWithUniqueIds) {
  auto a = run(repo->saveQuizAttempt(42, "Starke Runde – weiter so!", 80));
  auto b = run(repo->saveQuizAttempt(10, "x", 20));
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id.size(), 36u);
  auto list = run(repo->getQuizAttempts());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], b);
  EXPECT_EQ(list[1].score, 80);
  EXPECT_EQ(list[1].durationSeconds, 42);
  EXPECT_TRUE(backend->requests("/api/vocab/quiz").empty());
}

}  // namespace
}  // namespace sorvani::app
