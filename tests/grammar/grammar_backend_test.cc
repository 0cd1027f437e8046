// The grammar repository and service over the app's real HTTP client against
// tools/dev-backend on loopback: single-flight fetches, the day-bound caches and their
// fallbacks, the lesson completed offline and replayed on a later day, a practice session
// that cannot be sent (graded on the device, never queued), and what a session end stops.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/network/api_client.h"
#include "app/storage/session/session_events.h"
#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/features/grammar_daily/data/grammar_daily_repository.h"
#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "app/features/grammar_daily/grammar_daily_feature.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"
#include "support/dev_backend.h"

namespace sorvani::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;
using sorvani::testing::MemoryTokenStore;
using Exercises = std::vector<GrammarDailyExercise>;

// Runs the grammar repository, service and container slots against one back end shared by the
// suite, with a new preference store, token store and queue for each test. Tests build
// repositories for a chosen language and calendar date, inject faults through the back end's
// control paths, drive coroutines to completion on the async loop, then compare three places: the
// requests the back end logged, the cached day record and the offline queue. The back end keeps
// its own day number, separate from the date string given to a repository, so a test that crosses
// midnight moves both.
class GrammarBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  void SetUp() override {
    // The back end outlives each test, so its state is reset first; the request counts the tests
    // expect start from here.
    backend->reset();
    dir = fs::temp_directory_path() / ("grammar-be-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
    // The store becomes the process-wide instance before the queue and the local storages are
    // built, since this fixture builds them without passing a store.
    prefs::PreferenceStore::setInstance(prefs.get());
    tokens = std::make_shared<MemoryTokenStore>();
    ApiClient::setInstance(new ApiClient(backend->baseUrl(), tokens));
    session = std::make_unique<sorvani::testing::TestAppSession>();
    // Login goes straight to the back end, not through ApiClient, and the tokens are then put into
    // the store by hand. Calls made through the client after this point are those of the demo
    // learner.
    auto login =
        backend->request("POST", "/api/auth/login",
                         {{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "grammar-1"}});
    tokens->access = login.body["accessToken"].get<std::string>();
    tokens->refresh = login.body["refreshToken"].get<std::string>();
    queue = std::make_shared<OfflineSubmitQueue>();
  }
  void TearDown() override {
    // The order matters: the session goes while the store still exists, the global pointer is
    // cleared before the store it points to is destroyed, and the directory is removed last
    // because the store's destructor may still write its file there.
    session.reset();
    prefs::PreferenceStore::setInstance(nullptr);
    prefs.reset();
    fs::remove_all(dir);
  }

  // Each call gives a new repository with no memory of earlier calls, but the same client, queue
  // and preference store. What a second repository knows therefore comes from the stored cache.
  // Language and day are captured by value, so the callbacks stay valid after this function
  // returns.
  std::shared_ptr<GrammarDailyRepositoryImpl> repo(std::string lang = "fr", std::string day = "2026-12-14") {
    return std::make_shared<GrammarDailyRepositoryImpl>(
        ApiClient::instance().client(), [lang] { return lang; }, queue, [day] { return day; });
  }
  template <class T>
  T run(async::Task<T> t) {
    // Drives the loop until the task ends, for at most 20 seconds. An exception in the task comes
    // out here, which the EXPECT_THROW checks rely on.
    return async::runUntilDone(std::move(t), 20s);
  }
  void run(async::Task<void> t) { async::runUntilDone(std::move(t), 20s); }
  std::size_t gets(const std::string& path) { return backend->requests(path).size(); }
  void settle() {
    // The condition is never true, so the loop runs for the full 200 ms and gives spawned tasks
    // time to finish.
    async::runUntil([] { return false; }, 200ms);
  }
  void flush() { run(flushOfflineSubmitQueue(ApiClient::instance().client(), *queue)); }
  std::optional<GrammarDailyOfTheDayCache> dayCache() { return run(GrammarDailyOfTheDayLocalStorage().read()); }

  static DevBackend* backend;
  fs::path dir;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::shared_ptr<MemoryTokenStore> tokens;
  std::unique_ptr<sorvani::testing::TestAppSession> session;
  std::shared_ptr<OfflineSubmitQueue> queue;
};

DevBackend* GrammarBackend::backend = nullptr;

// Runs several tasks side by side and returns when all are done.
template <class T>
std::vector<T> together(std::vector<async::Task<T>> tasks) {
  // Slots are optional, so T needs no default constructor, and they keep the order of the input
  // whatever order the tasks finish in. Shared ownership keeps them alive for a task that is still
  // running after the wait below times out.
  auto results = std::make_shared<std::vector<std::optional<T>>>(tasks.size());
  auto left = std::make_shared<std::size_t>(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would live in the temporary closure, which is
    // gone by the time the coroutine resumes.
    async::spawn([](async::Task<T> t, std::shared_ptr<std::vector<std::optional<T>>> r, std::size_t i,
                    std::shared_ptr<std::size_t> left) -> async::Task<void> {
      (*r)[i] = co_await std::move(t);
      --*left;
    }(std::move(tasks[i]), results, i, left));
  }
  async::runUntil([left] { return *left == 0; }, 20s);
  std::vector<T> out;
  // value() throws on a slot that is still empty, so a task that missed the 20 seconds fails the
  // test instead of being passed off as a result.
  for (auto& r : *results) out.push_back(r.value());
  return out;
}

TEST_F(GrammarBackend, ConcurrentReadsShareOneRequestAndTheDayIsCached) {
  auto r = repo();
  // Both calls are made on the same repository before either is awaited. Awaiting the first before
  // making the second would only test the cache, not the sharing of a request under way.
  std::vector<async::Task<GrammarDailyTopic>> calls;
  calls.push_back(r->getOfTheDay());
  calls.push_back(r->getOfTheDay());
  auto topics = together(std::move(calls));
  EXPECT_EQ(topics[0], topics[1]);
  EXPECT_FALSE(topics[0].id.empty());
  EXPECT_EQ(gets("/api/grammar/of-the-day"), 1u);
  // Fresh for the day and language: no second request, also from a new repository.
  run(repo()->getOfTheDay());
  EXPECT_EQ(gets("/api/grammar/of-the-day"), 1u);
  // A topic fetch and an exercises fetch started together ask for the topic once.
  auto other = repo("de");
  // The stored day is French, so the German repository can't use it and must fetch. Both tasks are
  // created before the loop runs again.
  auto topicTask = other->getOfTheDay();
  auto exercisesTask = other->getExercisesOfTheDay();
  async::spawn(
      [](async::Task<GrammarDailyTopic> t) -> async::Task<void> { co_await std::move(t); }(std::move(topicTask)));
  auto exercises = run(std::move(exercisesTask));
  // run waited for the exercises only; the spawned topic task may still be under way and could yet
  // send a request that the count must include.
  settle();
  EXPECT_FALSE(exercises.empty());
  // One request for French and one for German; a third would mean the topic and exercises fetches
  // did not share.
  EXPECT_EQ(gets("/api/grammar/of-the-day"), 2u);
  auto cache = dayCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->lang, "de");
  EXPECT_TRUE(cache->exercisesLoaded);
  // Practice: one request per difficulty; an empty difficulty is the easy one.
  std::vector<async::Task<Exercises>> practice;
  practice.push_back(r->getPracticeExercises("easy"));
  practice.push_back(r->getPracticeExercises(""));
  practice.push_back(r->getPracticeExercises("medium"));
  auto lists = together(std::move(practice));
  EXPECT_EQ(lists[0], lists[1]);
  EXPECT_NE(lists[0], lists[2]);
  auto requests = backend->requests("/api/grammar/exercises/practice");
  // Three calls but two requests: "easy" and the empty string share one, "medium" has its own.
  ASSERT_EQ(requests.size(), 2u);
  std::set<std::string> difficulties;
  for (const auto& q : requests) difficulties.insert(q["query"]["difficulty"].get<std::string>());
  EXPECT_EQ(difficulties, (std::set<std::string>{"easy", "medium"}));
}

TEST_F(GrammarBackend, CachesOfAnyDayServeOnlyWhenTheNetworkFails) {
  // Fills the caches under the 13th. The repositories in the loop are set to the 14th, so these
  // records are stale for them and may serve only as a fallback.
  auto yesterday = run(repo("fr", "2026-12-13")->getOfTheDay());
  run(repo("fr", "2026-12-13")->getPracticeExercises("hard"));
  struct Case {
    const char* name;
    json fault;
    bool servedFromCache;
  };
  // Only a lost connection opens the way to old records. A 500 is an answer from the server, so
  // the error reaches the caller although yesterday's topic is stored.
  const Case cases[] = {
      {"connection dropped", {{"pathPrefix", "/api/grammar/"}, {"drop", true}}, true},
      {"server error", {{"pathPrefix", "/api/grammar/"}, {"status", 500}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend->post("/__dev/faults", c.fault);
    auto today = repo("fr", "2026-12-14");
    if (c.servedFromCache) {
      EXPECT_EQ(run(today->getOfTheDay()), yesterday) << "yesterday's topic while offline";
      EXPECT_FALSE(run(today->getPracticeExercises("hard")).empty());
      // Records are kept per difficulty: only "hard" was fetched above, so "medium" has nothing to
      // fall back on.
      EXPECT_THROW(run(today->getPracticeExercises("medium")), http::HttpError) << "no record of that difficulty";
    } else {
      EXPECT_THROW(run(today->getOfTheDay()), http::HttpError);
    }
    backend->del("/__dev/faults");
  }
  // The levels never fail.
  backend->post("/__dev/faults", json{{"path", "/api/grammar/levels"}, {"status", 500}});
  EXPECT_EQ(run(repo()->getPracticeLevels()), defaultGrammarPracticeLevels());
}

TEST_F(GrammarBackend, ANewScopeEmptiesTheCachedExercises) {
  run(repo("fr")->getExercisesOfTheDay());
  // Checked first, because the false flag expected below proves something only if it was true
  // before.
  ASSERT_TRUE(dayCache()->exercisesLoaded);
  // Another language is another scope: the day's exercises go with the old topic.
  run(repo("en")->getOfTheDay());
  auto cache = dayCache();
  EXPECT_EQ(cache->lang, "en");
  EXPECT_FALSE(cache->exercisesLoaded);
  EXPECT_TRUE(cache->exercises.empty());
}

TEST_F(GrammarBackend, ALessonCompletedOfflineIsReplayedOnceForItsOwnDayTheNextDay) {
  // The server's day number, not a calendar date. The queued body must carry this number, which is
  // what lets a later replay count for the right day.
  const int day = backend->get("/__dev/grammar/state")["day"].get<int>();
  auto r = repo("fr", "2026-12-13");
  auto topic = run(r->getOfTheDay());
  // Loads the exercises into the day's cache too, so that the effect of the completion on their
  // status can be checked below.
  run(r->getExercisesOfTheDay());
  ASSERT_FALSE(topic.lessonCompleted);
  // Only the completion path is dropped; the topic and exercises were fetched before the fault.
  backend->post("/__dev/faults", json{{"path", "/api/grammar/of-the-day/lesson/complete"}, {"drop", true}});
  auto done = run(r->completeLesson());
  EXPECT_TRUE(done.lessonCompleted);
  EXPECT_EQ(done.id, topic.id);
  // Pressed again offline: still one queued completion.
  run(r->completeLesson());
  auto items = queue->loadNow();
  ASSERT_EQ(items.size(), 1u);
  // rfind with position 0 is a test for the prefix: it gives 0 only if the id starts with this
  // text.
  EXPECT_EQ(items[0].attemptId.rfind("grammar:lesson:", 0), 0u);
  EXPECT_EQ(items[0].module, "grammar");
  // Comparing the whole dumped body also catches any extra or missing field, not just a wrong day
  // or topic.
  EXPECT_EQ(items[0].body.dump(), json({{"day", day}, {"topicId", topic.id}}).dump());
  auto cache = dayCache();
  EXPECT_EQ(cache->calendarDate, "2026-12-13") << "saved under its own day";
  EXPECT_TRUE(cache->topic.lessonCompleted);
  ASSERT_GE(cache->exercises.size(), 2u);
  EXPECT_EQ(cache->exercises[0].status, GrammarExerciseStatus::unlocked);
  EXPECT_EQ(cache->exercises[1].status, GrammarExerciseStatus::unlocked) << "the first locked one opened";
  // The next day the device is back online and the queue is replayed.
  backend->del("/__dev/faults");
  // The server moves on one day before the replay, so a completion booked on the current day would
  // show as day + 1 in the state below.
  backend->post("/__dev/grammar/day", json{{"day", day + 1}});
  // The second flush must find nothing to send: the state then holds one completion, not two.
  flush();
  flush();
  auto state = backend->get("/__dev/grammar/state");
  ASSERT_EQ(state["completions"].size(), 1u);
  EXPECT_EQ(state["completions"][0]["day"], day);
  EXPECT_EQ(state["completions"][0]["topicId"], topic.id);
  EXPECT_TRUE(queue->loadNow().empty());
  // Today's lesson is still open.
  auto today = run(repo("fr", "2026-12-15")->getOfTheDay());
  EXPECT_FALSE(today.lessonCompleted);
}

TEST_F(GrammarBackend, OfflineCompletionWithoutACacheFailsAndQueuesNothing) {
  backend->post("/__dev/faults", json{{"path", "/api/grammar/of-the-day/lesson/complete"}, {"drop", true}});
  // With no cached topic there is nothing to mark as done, so the network error reaches the
  // caller. The empty queue shows that no completion is left behind for a lesson the learner was
  // told had failed.
  EXPECT_THROW(run(repo()->completeLesson()), http::HttpError);
  EXPECT_TRUE(queue->loadNow().empty());
  backend->del("/__dev/faults");
  // Accepted by the server: the reloaded topic shows the lesson as done.
  auto done = run(repo()->completeLesson());
  EXPECT_TRUE(done.lessonCompleted);
}

// A session the back end does not take (dropped or refused) is graded on the device and never
// queued: nothing of it reaches the server later; a session sent while online arrives once.
TEST_F(GrammarBackend, APracticeSessionThatCannotBeSentIsGradedLocallyAndNeverQueued) {
  auto service = std::make_shared<GrammarDailyService>(repo());
  auto pool = run(service->getPlayableQcmExercises("1"));
  ASSERT_GE(pool.size(), 2u);
  // One right and one wrong answer of two: a correct count of 1 and a score of 50.
  GrammarAnswers answers{{pool[0].id, pool[0].answer}, {pool[1].id, "falsch"}};
  // The demo learner already has sessions on the server, so the checks below compare with this
  // state instead of expecting an empty list.
  const json sessionsBefore = backend->get("/__dev/grammar/state")["sessions"];
  // A lost connection, a server error and a refusal must all end the same way, unlike the lesson
  // completion, which is queued when the connection drops.
  for (const json& fault : {json{{"path", "/api/grammar/practice/submit"}, {"drop", true}},
                            json{{"path", "/api/grammar/practice/submit"}, {"status", 503}},
                            json{{"path", "/api/grammar/practice/submit"}, {"status", 422}}}) {
    SCOPED_TRACE(fault.dump());
    backend->post("/__dev/faults", fault);
    auto local = run(service->finishQcmSession(answers, "attempt-unsent", 42, "1", static_cast<int>(pool.size())));
    EXPECT_EQ(local.score, std::optional<std::int64_t>(50)) << "graded on the device";
    EXPECT_EQ(local.correctCount, std::optional<std::int64_t>(1));
    EXPECT_EQ(local.answerKey.at(pool[0].id), pool[0].answer);
    EXPECT_TRUE(queue->loadNow().empty()) << "never queued";
    backend->del("/__dev/faults");
  }
  // The last fault is gone by now, so anything wrongly queued would reach the server here and
  // change the list.
  flush();
  EXPECT_EQ(backend->get("/__dev/grammar/state")["sessions"], sessionsBefore) << "nothing is retried";
  // Grading on the device leaves no record by itself: the lookup finds this attempt neither on the
  // server nor in the local history.
  EXPECT_FALSE(run(service->getPracticeSessionResult("attempt-unsent")));

  // Online it arrives, once, and the server's list and lookup know it.
  run(service->finishQcmSession(answers, "attempt-online-1", 42, "1", static_cast<int>(pool.size())));
  flush();
  auto state = backend->get("/__dev/grammar/state");
  ASSERT_EQ(state["sessions"].size(), sessionsBefore.size() + 1);
  EXPECT_EQ(state["sessions"].back()["attemptId"], "attempt-online-1");
  EXPECT_EQ(state["sessions"].back()["correctCount"], 1);
  auto merged = run(service->getPracticeSessions());
  ASSERT_EQ(merged.size(), 2u) << "the demo learner's earlier session and this one";
  auto result = run(service->getPracticeSessionResult("attempt-online-1"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->qcmLevelId, std::optional<std::string>("1"));
}

TEST_F(GrammarBackend, HistoryIsStoredLocallyAndAnUndecodableValueCountsAsEmpty) {
  auto service = std::make_shared<GrammarDailyService>(repo());
  // Two separate records are damaged, one for each reader below. The saves that follow must also
  // work over the damaged text.
  prefs->setString(GrammarQcmHistory::kKey, "{not json");
  prefs->setString(GrammarDailyAttemptsLocalStorage::kKey, "[broken");
  EXPECT_TRUE(run(service->getLocalPracticeSessions()).empty());
  EXPECT_TRUE(run(service->getAttempts()).empty());
  // Three right of four gives the score of 75. The text outside ASCII and the nested answer row
  // must survive storage, as the equality check below covers the whole record.
  GrammarDailyResultArgs result{
      75, 3, 4, 30, "Gut gemacht — bis morgen.", {{"p", "der", "der", true}}, GrammarDailyResultTrack::qcm, "2"};
  run(service->saveQcmResult("a-1", result));
  // Two saves with identical values, one right after the other, so ids made from the time or the
  // content could collide.
  auto a1 = run(service->saveSessionAttempt(30, "Gut", 75));
  auto a2 = run(service->saveSessionAttempt(30, "Gut", 75));
  EXPECT_NE(a1.id, a2.id) << "ids are unique, not a millisecond stamp";
  EXPECT_EQ(run(service->getAttempts()).size(), 2u);
  // This attempt was never sent to the server, so the lookup has to answer from the local history.
  EXPECT_EQ(run(service->getPracticeSessionResult("a-1")), std::optional<GrammarDailyResultArgs>(result));
  auto local = run(service->getLocalPracticeSessions());
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].score, 75);
}

// The lesson, the day's cards and the level cards come in the interface's language: a German
// interface shows no French rule, table or explanation beside the German one.
TEST_F(GrammarBackend, TheLessonAndItsExplanationsAreInTheAskedLanguage) {
  struct Case {
    std::string lang;
    std::string ruleFr;  // the first rule block the lesson shows ("" when none)
    std::string explanation;
    std::vector<std::string> foreign;  // words of the other languages that must not show
  };
  // A word listed as foreign must be absent from all text shown, the German rule included. The
  // colon in "Dativ:" limits the search to the German explanation form, so a plain "Dativ" in the
  // German rule does no harm.
  const Case cases[] = {
      {"de", "", "Wo? → Dativ: **dem** Tisch.", {"datif", "dative", "| Question |"}},
      {"en", "The prepositions", "Wo? → dative: **dem** Tisch.", {"datif", "Dativ:"}},
      {"fr", "Les prépositions", "Wo? → datif : **dem** Tisch.", {"dative", "Dativ:"}},
  };
  // Day 0 fixes which lesson is served; the expected texts above belong to that one.
  backend->post("/__dev/grammar/day", {{"day", 0}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    auto service = std::make_shared<GrammarDailyService>(repo(c.lang));
    const auto topic = run(service->getOfTheDay());
    EXPECT_NE(topic.ruleDe.find("Die Präpositionen"), std::string::npos) << "the German rule beside it";
    if (c.ruleFr.empty()) {
      EXPECT_EQ(topic.ruleFr, "");
    } else {
      EXPECT_NE(topic.ruleFr.find(c.ruleFr), std::string::npos) << topic.ruleFr;
    }
    const auto day = run(service->getExercisesOfTheDay());
    const auto level = run(service->getPlayableQcmExercises("1"));
    ASSERT_FALSE(day.empty());
    ASSERT_FALSE(level.empty());
    // Despite its name, explanationFr holds the text in the asked language: for "de" it is the
    // German explanation.
    EXPECT_EQ(day.front().explanationFr, c.explanation);
    EXPECT_EQ(level.front().explanationFr, c.explanation);
    // All visible texts are joined so that one search per foreign word covers the rules, example
    // glosses and both sets of cards.
    std::string shown = topic.ruleFr + topic.ruleDe;
    for (const auto& e : topic.examples) shown += e.gloss;
    for (const auto& e : day) shown += e.explanationFr;
    for (const auto& e : level) shown += e.explanationFr;
    for (const auto& word : c.foreign) EXPECT_EQ(shown.find(word), std::string::npos) << word;
  }
}

TEST_F(GrammarBackend, LevelProgressAndPlayablePool) {
  auto service = std::make_shared<GrammarDailyService>(repo());
  EXPECT_TRUE(run(service->isQcmLevelUnlocked("1")));
  EXPECT_FALSE(run(service->isQcmLevelUnlocked("2")));
  const auto total = run(service->qcmBandTotal("1"));
  // With a single exercise the index set below would already mean 100 percent, and the check of
  // partial progress would say little.
  ASSERT_GT(total, 1);
  run(service->setQcmNextIndex("1", 1));
  // An index of 1 means one exercise is behind the learner: with a total of 3, 100.0 / 3 rounds to
  // 33.
  EXPECT_EQ(run(service->qcmProgressPercent("1", total)), static_cast<int>(std::lround(100.0 / total)));
  run(service->markQcmLevelCompleted("1"));
  EXPECT_TRUE(run(service->isQcmLevelUnlocked("2")));
  // Completing a level opens just the next one; level 3 waits for level 2.
  EXPECT_FALSE(run(service->isQcmLevelUnlocked("3")));
}

// The container's slots for the day's exercises and the two track records.
TEST_F(GrammarBackend, TheExercisesAndTrackRecordsThroughTheirSlots) {
  auto& c = session->container();
  // The feature's slots are registered before the first read from the container.
  registerGrammarDailyFeature(c);
  const auto exercises = run(c.future(grammarDailyExercisesProvider));
  ASSERT_FALSE(exercises.empty());
  // The slot must give the same list as a direct call to the service held by the same container.
  EXPECT_EQ(exercises, run(c.read(grammarDailyServiceProvider)->getExercisesOfTheDay()));
  const auto types = run(c.future(grammarDailyChoiceTypesProvider));
  struct Want {
    const char *id, *title, *subtitle, *prompt, *image;
    int part, minutes;
  };
  const Want want[] = {
      {"heute", "Grammatik heute", "Lektion + Übungen", "Thema des Tages",
       "assets/images/enrich/grammar_daily_heute.jpg", 1, 12},
      {"qcm", "Grammatik QCM", "3 Niveaus", "Free practice", "assets/images/enrich/grammar_daily_qcm.jpg", 2, 15},
  };
  // An assert, because the loop indexes want by the position in types and would run past its end
  // if there were more.
  ASSERT_EQ(types.size(), std::size(want));
  for (std::size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(types[i].id, want[i].id);
    EXPECT_EQ(types[i].title, want[i].title);
    EXPECT_EQ(types[i].subtitle, want[i].subtitle);
    EXPECT_EQ(types[i].prompt, want[i].prompt);
    EXPECT_EQ(types[i].imagePath, want[i].image);
    EXPECT_EQ(types[i].part, want[i].part);
    EXPECT_EQ(types[i].durationMinutes, want[i].minutes);
    EXPECT_EQ(types[i].progress, 0);
    EXPECT_EQ(types[i].playsAllowed, 0);
  }
}

TEST_F(GrammarBackend, ASessionEndCancelsTheFetchesAndNothingIsCachedAfterIt) {
  auto& c = session->container();
  registerGrammarDailyFeature(c);
  auto repository = c.read(grammarDailyRepositoryProvider);
  // The answer is held back for 1500 ms, so the session can end while the request is still open.
  backend->post("/__dev/faults", json{{"path", "/api/grammar/of-the-day"}, {"delayMs", 1500}});
  bool failed = false, finished = false;
  async::spawn([](std::shared_ptr<GrammarDailyRepository> r, bool* failed, bool* finished) -> async::Task<void> {
    try {
      co_await r->getOfTheDay();
    } catch (const std::exception&) {
      *failed = true;
    }
    *finished = true;
  }(repository, &failed, &finished));
  // Runs the loop for 200 ms so that the request is under way before the session ends.
  async::runUntil([] { return false; }, 200ms);
  session->events().ended(SessionEndReason::signedOut);
  async::runUntil([&] { return finished; }, 5s);
  EXPECT_TRUE(finished);
  // Finishing alone proves little, as the delayed answer also arrives within the 5 seconds; the
  // exception is what shows the cancellation.
  EXPECT_TRUE(failed) << "the request under way was cancelled";
  // Waits past the 1500 ms delay, so that a late answer would have had time to be written to the
  // cache before it is checked.
  async::runUntil([] { return false; }, 1800ms);
  EXPECT_FALSE(dayCache().has_value()) << "nothing of the ended session is cached";
  // The old repository is still held here, so its address can't be reused and different pointers
  // really mean different objects.
  EXPECT_NE(c.read(grammarDailyRepositoryProvider), repository) << "the next learner gets a new repository";
}

}  // namespace
}  // namespace sorvani::app
