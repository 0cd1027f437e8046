// The hub's repositories over the app's real HTTP client against tools/dev-backend on
// loopback: what is cached, what a failure falls back to, and what an unreadable answer
// must never replace.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <tuple>

#include "app/network/api_client.h"
#include "app/storage/app_session_local_storage.h"
#include "app/foundation/providers/prep_tips_providers.h"
#include "app/models/model_json.h"
#include "app/foundation/providers/home_providers.h"
#include "app/foundation/providers/modelltests_providers.h"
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

// Runs the home, weekly model test and tips repositories against one development back end that
// lives for the suite, with a fresh preference folder, token store and client per test. SetUp
// resets the back end, builds these and signs in the demo learner; signing in again swaps the
// tokens in the shared store, so later requests act for the new learner. Tests steer the back end
// through its /__dev paths, call a repository or HomeService and compare the result with the raw
// text in the preferences. The local storages take a plain pointer to that store, so no repository
// may be used after TearDown.
class HomeBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  void SetUp() override {
    // Two tests register a learner under the same e-mail, so what one test leaves in the shared
    // back end has to go before the next one starts.
    backend->reset();
    // The random number keeps two runs on one machine from sharing a preference file.
    dir = fs::temp_directory_path() / ("home-be-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
    tokens = std::make_shared<MemoryTokenStore>();
    api = std::make_unique<ApiClient>(backend->baseUrl(), tokens);
    session = std::make_unique<sorvani::testing::TestAppSession>();
    // Comes last because it sends its request through api and puts the answer into tokens.
    signIn("demo@sorvani.test", "Demo1234!");
  }
  void TearDown() override {
    session.reset();
    // The store writes what is pending when it is destroyed, so it has to go while its folder
    // still exists.
    prefs.reset();
    fs::remove_all(dir);
  }
  void signIn(const std::string& email, const std::string& password) {
    http::Options o;
    // A second sign-in in the same test finds the earlier learner's tokens in the store. The two
    // extras ask the interceptor to send the login without them and not to retry it after a token
    // refresh.
    o.extras[ApiInterceptor::kSkipAuthHeader] = true;
    o.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
    auto login = async::runUntilDone(api->client()->post(
        "/api/auth/login", json{{"email", email}, {"password", password}, {"deviceId", "home-1"}}, o));
    // The client was built with this same store object, so replacing the two tokens is enough to
    // change the learner; api and existing repositories stay in use.
    tokens->access = login.data["accessToken"].get<std::string>();
    tokens->refresh = login.data["refreshToken"].get<std::string>();
  }
  template <class T>
  T run(async::Task<T> t) {
    // The limit turns a task that hangs into a failed test after 20 seconds instead of a suite
    // that stands still.
    return async::runUntilDone(std::move(t), 20s);
  }

  std::shared_ptr<ModelltestsRepositoryImpl> weekRepo() {
    return std::make_shared<ModelltestsRepositoryImpl>(
        api->client(), std::make_shared<ModelltestsLocalStorage<ModelltestOfTheWeek>>(prefs.get()));
  }

  std::shared_ptr<HomeRepositoryImpl> progressRepo() {
    return std::make_shared<HomeRepositoryImpl>(api->client(), std::make_shared<HomeProgressLocalStorage>(prefs.get()));
  }
  // The repository yields the answer as JSON and HomeService turns it into HomeData. The service
  // is a local, which is enough because run returns only when the task has ended.
  HomeData homeData(const std::shared_ptr<HomeRepositoryImpl>& repo) {
    HomeService service(repo);
    return run(service.getHomeData());
  }
  // Gives the stored text itself, not a parsed form, so a test can see that not one byte of it
  // changed.
  std::optional<std::string> cachedProgress() { return prefs->getString("zarn_progress_me_cache_v1"); }
  // Replaces the computed progress by a fixed body. A post with "delete" to the same path takes it
  // back, as the failure cases do after each round.
  void answerProgress(const json& body) { backend->post("/__dev/progress", {{"body", body}}); }

  static inline DevBackend* backend = nullptr;
  fs::path dir;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::shared_ptr<MemoryTokenStore> tokens;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<sorvani::testing::TestAppSession> session;
};

TEST_F(HomeBackend, ModelTestOfTheWeekIsCachedAndAnUnreadableAnswerNeverReplacesIt) {
  auto repo = weekRepo();
  EXPECT_EQ(run(repo->getOfTheWeek()).number, 1);
  // The back end's answer is kept as it came.
  auto stored = json::parse(prefs->getString("zarn_modelltests_of_the_week_v1").value_or("null"));
  // With nothing stored, the fallback text "null" parses to a JSON null and this comparison fails
  // normally, where reading an empty optional would not.
  EXPECT_EQ(stored["number"], 1);
  EXPECT_TRUE(stored.contains("periodStart"));

  // A date-only week is valid too.
  backend->post("/__dev/modelltests/of-the-week",
                {{"number", 2}, {"periodStart", "2026-12-14"}, {"periodEnd", "2026-12-20"}});
  EXPECT_EQ(run(repo->getOfTheWeek()).number, 2);

  // An invalid week answers with the cached one and leaves the cache as it was.
  backend->post("/__dev/modelltests/of-the-week",
                {{"number", 0}, {"periodStart", "2026-12-21"}, {"periodEnd", "2026-12-27"}});
  // Number 0 is refused, since a valid number starts at 1. The 2 seen here can come from the copy
  // alone: the back end is now answering with 0.
  EXPECT_EQ(run(repo->getOfTheWeek()).number, 2);
  EXPECT_EQ(json::parse(*prefs->getString("zarn_modelltests_of_the_week_v1"))["number"], 2);

  // Back end unreachable: the cache answers; without a cache the failure goes on.
  backend->fault({{"path", "/api/modelltests/of-the-week"}, {"drop", true}});
  // The fault has no "times", so it also meets the request after the cache is removed below; a
  // fault for one request would let that call succeed.
  EXPECT_EQ(run(repo->getOfTheWeek()).number, 2);
  prefs->remove("zarn_modelltests_of_the_week_v1");
  EXPECT_THROW(run(repo->getOfTheWeek()), http::HttpError);
}

// The test starts with an empty preference folder, so there is no copy to fall back to and the
// validation error has to reach the caller. The number 0.5 loses its fraction, becomes 0 and is
// refused like 0.
TEST_F(HomeBackend, ModelTestOfTheWeekWithoutACacheFailsWithTheValidationText) {
  auto repo = weekRepo();
  struct Case {
    json body;
    const char* message;
  };
  const Case cases[] = {
      {json{{"number", 0.5}, {"periodStart", "2026-12-14"}, {"periodEnd", "2026-12-20"}},
       "ModelltestOfTheWeek: invalid number"},
      {json{{"number", 3}, {"periodStart", ""}, {"periodEnd", ""}}, "ModelltestOfTheWeek: invalid periodStart"},
      {json{{"number", 3}, {"periodStart", "2026-12-14"}, {"periodEnd", "nächste Woche"}},
       "ModelltestOfTheWeek: invalid periodEnd"},
  };
  // The cases share one store without clearing it. That works because a refused answer writes
  // nothing, which the last check of each round confirms before the next begins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    backend->post("/__dev/modelltests/of-the-week", c.body);
    try {
      run(repo->getOfTheWeek());
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      // The text is searched for inside the message, so wording around it is allowed.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(prefs->getString("zarn_modelltests_of_the_week_v1").has_value());
  }
}

TEST_F(HomeBackend, ProgressOfTheDemoLearnerAndOfALearnerWithoutData) {
  auto repo = progressRepo();
  auto demo = homeData(repo);
  // The demo learner's earlier practice: four days in a row up to yesterday, an older run of
  // eleven, and the weakest skill (listening, part 2) as the session of the day.
  EXPECT_EQ(demo.readinessScore, 61);
  EXPECT_EQ(demo.streakDays, 4);
  EXPECT_EQ(demo.streakRecord, 11);
  EXPECT_EQ(demo.attemptsTotal, 16);
  EXPECT_EQ(demo.skills.size(), 5u);
  EXPECT_EQ(demo.skills[0].moduleId, "horen");
  EXPECT_EQ(demo.sessionOfDay.moduleId, "horen");
  EXPECT_EQ(demo.sessionOfDay.teilNumber, 2);
  EXPECT_EQ(demo.attempts.size(), 5u);
  // What was cached reads back to the same dashboard.
  ASSERT_TRUE(cachedProgress());
  // HomeData is compared as a whole, so a field that the cached copy lost or changed would show
  // here even if the checks above do not name it.
  EXPECT_EQ(HomeData::fromProgressMe(json::parse(*cachedProgress())), demo);

  backend->post(
      "/__dev/users",
      {{"email", "neu@sorvani.test"}, {"password", "Neu12345!"}, {"firstName", "Nora"}, {"emailVerified", true}});
  // The same repository is kept on purpose of the check below: what changes is the token, not the
  // object or its cache.
  signIn("neu@sorvani.test", "Neu12345!");
  // The cache still holds the demo learner's progress. Seeing 0 attempts and not 16 shows that the
  // new learner's own answer was read.
  auto fresh = homeData(repo);
  EXPECT_EQ(fresh.readinessScore, std::nullopt);
  EXPECT_EQ(fresh.attemptsTotal, 0);
  EXPECT_TRUE(fresh.attempts.empty());
  ASSERT_EQ(fresh.skills.size(), 5u);
  // A skill without practice is listed but has no score, which differs from a score of 0 earned by
  // a wrong or empty submission.
  for (const auto& skill : fresh.skills) EXPECT_EQ(skill.score, std::nullopt) << skill.moduleId;
  EXPECT_EQ(fresh.overallPercent, 0);
}

// The back end computes the progress from what the learner handed in, per learner.
TEST_F(HomeBackend, ProgressFollowsWhatTheLearnerSubmitted) {
  // The account has to exist before the sign-in, and it starts without attempts, so the sums below
  // come from the four submissions of this test alone.
  backend->post(
      "/__dev/users",
      {{"email", "neu@sorvani.test"}, {"password", "Neu12345!"}, {"firstName", "Nora"}, {"emailVerified", true}});
  signIn("neu@sorvani.test", "Neu12345!");
  auto post = [&](const std::string& path, json body) { run(api->client()->post(path, std::move(body))); };
  // Two of five texts matched; nothing heard; one of six gaps; a text corrected by the server.
  post("/api/reading/submit", {{"modelltestNumber", 1},
                               {"teil_id", "1"},
                               {"answers", {{"1", "A"}, {"2", "B"}}},
                               {"contentRevision", "lesen-mt1-r3"},
                               {"attemptId", "r-1"},
                               {"durationSeconds", 120}});
  // This path takes the part number as "type", where reading takes "teil_id". The empty answers
  // still count as an attempt, scored 0 on part 2.
  post("/api/listening/submit", {{"type", "2"},
                                 {"answers", json::object()},
                                 {"modelltestNumber", 1},
                                 {"attemptId", "l-1"},
                                 {"durationSeconds", 60}});
  post("/api/sprachbausteine/submit", {{"modelltestNumber", 1},
                                       {"teil_id", "1"},
                                       {"answers", {{"1", "a"}}},
                                       {"contentRevision", "sb-mt1-t1-r2"},
                                       {"attemptId", "s-1"},
                                       {"durationSeconds", 60}});
  post("/api/writing/submit",
       {{"exerciseId", "schreiben-mt1-teil1"}, {"content", "Liebe Ilka, ich komme gern."}, {"attemptId", "w-1"}});
  // The text is corrected after the submit call has returned, so its score is not there yet.
  // Reading the progress before the session is "completed" would make the expected rows depend on
  // timing; after 10 seconds the test stops here.
  ASSERT_TRUE(async::runUntil(
      [&] {
        for (const auto& r : backend->get("/__dev/writing/sessions"))
          if (r.value("status", "") == "completed") return true;
        return false;
      },
      10s));

  auto data = homeData(progressRepo());
  // Holds just the three fields that follow from the submissions, so the rows can be compared as
  // one list, order included.
  struct Row {
    std::string moduleId;
    int teil, score;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto& a : data.attempts) rows.push_back({a.moduleId, a.teilNumber, a.score});
  // The test does not fix the grade of the text. It reads it from the back end and uses it in each
  // expected sum below; a missing score becomes -1 and fails the comparison.
  const int writingScore = backend->get("/__dev/writing/sessions")[0].value("score", -1);
  // Newest first, the reverse of the order of submission. The scores are shares of right answers:
  // 2 of 5 gives 40, 0 gives 0, and 1 of 6 is 16.7 and rounds to 17.
  EXPECT_EQ(rows, (std::vector<Row>{
                      {"schreiben", 1, writingScore}, {"sprachbausteine", 1, 17}, {"horen", 2, 0}, {"lesen", 1, 40}}));
  for (const auto& a : data.attempts) EXPECT_EQ(a.relativeTimeKey, "thisWeek") << a.moduleId;
  EXPECT_EQ(data.attemptsTotal, 4);
  // The scores 17, 0 and 40 lie below 60 and make 3; the comparison adds 1 when the text was
  // graded under 60 too.
  EXPECT_EQ(data.attemptsBelowThreshold, 3 + (writingScore < 60));
  std::map<std::string, std::optional<int>> skills;
  for (const auto& k : data.skills) skills[k.moduleId] = k.score;
  EXPECT_EQ(skills, (std::map<std::string, std::optional<int>>{{"horen", 0},
                                                               {"sprechen", std::nullopt},
                                                               {"lesen", 40},
                                                               {"schreiben", writingScore},
                                                               {"sprachbausteine", 17}}));
  // Speaking has no score and is left out, so the mean is taken over four skills and not five.
  // With a writing score of 80 it is 137 / 4 = 34.25, shown as 34.
  EXPECT_EQ(data.readinessScore, static_cast<int>(std::lround((0 + 40 + writingScore + 17) / 4.0)));
  EXPECT_FALSE(data.ready);
  EXPECT_EQ(data.streakDays, 1);
  EXPECT_EQ(data.streakRecord, 1);
  // 120 + 60 + 60 seconds make 4 minutes; the writing submission sent no duration and adds
  // nothing.
  EXPECT_EQ(data.weekMinutesDone, 4);
  // The weakest skill is the session of the day, on the part scored lowest.
  EXPECT_EQ(data.sessionOfDay.moduleId, "horen");
  EXPECT_EQ(data.sessionOfDay.teilNumber, 2);
  // The weakness is what the score lacks to 100, so a score of 0 gives 100.
  EXPECT_EQ(data.sessionOfDay.weaknessPercent, 100);

  // Another learner's progress holds none of it.
  signIn("demo@sorvani.test", "Demo1234!");
  EXPECT_EQ(homeData(progressRepo()).attemptsTotal, 16);
}

TEST_F(HomeBackend, ProgressFailuresFallBackToTheCacheAndNeverReplaceIt) {
  auto repo = progressRepo();
  // This first load fills the cache. Both the dashboard and the stored text are kept as the
  // yardstick for each failure below.
  auto good = homeData(repo);
  auto kept = *cachedProgress();
  struct Case {
    const char* what;
    // A function and not a ready answer, so that each failure is set up in its own round, just
    // before the request that has to meet it.
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"unreadable answer",
       [&] {
         answerProgress({{"streakDays", "vier"}});
       }},
      {"empty answer", [&] { answerProgress(json::object()); }},
      {"not an object",
       [&] {
         answerProgress(json::array({1, 2}));
       }},
      {"server error",
       [&] {
         backend->fault({{"path", "/api/progress/me"}, {"status", 503}, {"times", 1}});
       }},
      {"back end unreachable",
       [&] {
         backend->fault({{"path", "/api/progress/me"}, {"drop", true}, {"times", 1}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_EQ(homeData(repo), good);
    EXPECT_EQ(cachedProgress(), kept);
    // Takes back the fixed body, so that no case is answered with the body of the one before it.
    backend->post("/__dev/progress", {{"delete", true}});
  }

  // Without a cached copy the failure reaches the caller.
  prefs->remove("zarn_progress_me_cache_v1");
  // The same empty answer that was hidden by the cache above now has to surface, with its own
  // text.
  answerProgress(json::object());
  try {
    homeData(repo);
    ADD_FAILURE() << "an empty answer without a cache was accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Empty progress/me response");
  }
  answerProgress({{"skills", {{"lesen", "gut"}}}});
  EXPECT_THROW(homeData(repo), ModelFormatError);
  // Neither the empty nor the unreadable answer may have been stored after the cache was removed.
  EXPECT_FALSE(cachedProgress());
}

// A huge answer's copy shows offline every row and text the dashboard showed online; a whole
// answer stored by an earlier version still loads.
TEST_F(HomeBackend, AHugeProgressAnswerIsCachedWithEveryRowAndTextWhole) {
  const std::string huge(20000, 'W');
  json answer = {{"readiness", {{"score", 64}, {"ready", true}, {"note", huge}}},
                 {"skills", {{"hoeren", 58}, {"lesen", 71}, {"schreiben", nullptr}, {"extra", huge}}},
                 {"streakDays", 4},
                 {"streakRecord", 11},
                 {"weekMinutesDone", 95},
                 {"weekMinutesGoal", 120},
                 {"zarnThresholdPercent", 70},
                 {"sessionOfDay", {{"moduleId", huge}, {"teil", 3}, {"mode", huge}, {"durationMinutes", 15}}},
                 {"attempts", json::array()}};
  for (int i = 0; i < 150; ++i)
    answer["attempts"].push_back({{"moduleId", i % 2 ? huge : "lesen"},
                                  {"teil", i % 4 + 1},
                                  {"score", i % 100},
                                  {"relativeTimeKey", i % 3 ? huge : "yesterday"},
                                  {"mode", i % 5 ? "exam" : "practice"}});
  // Guards the test's own premise. 75 rows carry the 20,000-letter module and 100 rows the long
  // time key, which with the four single long texts makes about 3.58 million characters.
  ASSERT_GT(answer.dump().size(), 3'000'000u);
  answerProgress(answer);
  auto repo = progressRepo();
  auto online = homeData(repo);
  ASSERT_TRUE(cachedProgress());

  // The expected values come from reading the full answer directly, without the repository and its
  // cache between.
  const auto whole = HomeData::fromProgressMe(answer);
  EXPECT_EQ(online.attemptsTotal, whole.attemptsTotal);
  EXPECT_EQ(online.attemptsBelowThreshold, whole.attemptsBelowThreshold);
  EXPECT_EQ(online.skills, whole.skills);
  EXPECT_EQ(online.passThresholdPercent, 70);
  ASSERT_EQ(online.attempts.size(), whole.attempts.size());
  for (std::size_t i = 0; i < online.attempts.size(); ++i) {
    const auto& a = online.attempts[i];
    const auto& b = whole.attempts[i];
    EXPECT_EQ(std::tie(a.moduleId, a.relativeTimeKey, a.mode, a.teilNumber, a.score),
              std::tie(b.moduleId, b.relativeTimeKey, b.mode, b.teilNumber, b.score))
        << i;
  }
  EXPECT_EQ(online.sessionOfDay.moduleId, huge);
  EXPECT_EQ(online.sessionOfDay.mode, huge);

  // Offline the copy shows the same.
  backend->fault({{"path", "/api/progress/me"}, {"drop", true}, {"times", 1}});
  EXPECT_EQ(homeData(repo), online);
  // cachedHomeData reads the stored copy without a request, so it needs no fault to stand for
  // being offline.
  EXPECT_EQ(HomeService(repo).cachedHomeData(), online);

  // A whole answer stored by an earlier version loads as the copy it would now be; one that
  // no longer reads counts as none.
  prefs->setString("zarn_progress_me_cache_v1", answer.dump());
  EXPECT_EQ(HomeService(repo).cachedHomeData(), online);
  backend->fault({{"path", "/api/progress/me"}, {"drop", true}, {"times", 1}});
  EXPECT_EQ(homeData(repo), online);
  prefs->setString("zarn_progress_me_cache_v1", json{{"streakDays", "vier"}}.dump());
  EXPECT_EQ(HomeService(repo).cachedHomeData(), std::nullopt);

  // Online and offline the dashboard lists every attempt.
  for (int i = 0; i < 250; ++i) answer["attempts"].push_back({{"moduleId", "lesen"}, {"teil", 1}, {"score", i % 100}});
  // The 150 rows from above and these 250 make 400, and the list must not be cut on either way. A
  // good answer also replaces the unreadable text stored just before.
  answerProgress(answer);
  const auto many = homeData(repo);
  EXPECT_EQ(many.attempts.size(), 400u);
  ASSERT_TRUE(HomeService(repo).cachedHomeData());
  EXPECT_EQ(HomeService(repo).cachedHomeData()->attempts.size(), 400u);
}

TEST_F(HomeBackend, AProgressAnswerArrivingAfterTheSessionWipeIsNotCached) {
  auto repo = progressRepo();
  // The answer is held back for 600 ms while the test runs the loop for 150 ms, so the wipe falls
  // between the request and its answer.
  backend->fault({{"path", "/api/progress/me"}, {"delayMs", 600}, {"times", 1}});
  std::optional<json> answer;
  std::exception_ptr failure;
  bool done = false;
  // The coroutine captures nothing and gets what it needs as parameters, which live in its own
  // frame; captures would live in the lambda object. The pointers lead to locals of the test, so
  // the test has to wait for the end of the task.
  auto load = [](std::shared_ptr<HomeRepositoryImpl> r, std::optional<json>* out, std::exception_ptr* err,
                 bool* finished) -> async::Task<void> {
    // Success and failure both have to reach the flag at the end, or the wait below would run its
    // full 10 seconds.
    try {
      *out = co_await r->getHomeData();
    } catch (...) {
      *err = std::current_exception();
    }
    *finished = true;
  };
  async::spawn(load(repo, &answer, &failure, &done), "progress load");
  // The learner signs out while the request is on its way: the wipe runs.
  async::runUntil([] { return false; }, 150ms);
  AppSessionLocalStorage wipe(prefs.get());
  run(wipe.clearAll());
  async::runUntil([&] { return done; }, 10s);
  ASSERT_TRUE(done);
  // Dropping the write alone is not enough: the waiting caller must get a failure and not the old
  // session's data.
  EXPECT_FALSE(answer) << "the ended session's answer was handed on";
  EXPECT_TRUE(failure);
  EXPECT_FALSE(cachedProgress()) << "the ended session's progress came back after the wipe";
}

TEST_F(HomeBackend, TipsListIsCachedAndASheetAnswers404AsNotFound) {
  PrepTipsRepositoryImpl repo(api->client(), std::make_shared<PrepTipsLocalStorage<PrepTipSummary>>(prefs.get()));
  auto list = run(repo.listTips());
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().skill, "hoeren");
  EXPECT_EQ(list.front().teil, 1);
  // Offline: the cached list, without a message.
  backend->fault({{"path", "/api/prep-tips"}, {"drop", true}, {"times", 1}});
  EXPECT_EQ(run(repo.listTips()), list);

  auto sheet = run(repo.getTip("lesen", 2));
  EXPECT_EQ(sheet.skill, "lesen");
  EXPECT_EQ(sheet.teil, 2);
  EXPECT_FALSE(sheet.strategy.empty());

  // Three ways to miss: a part that does not exist, the app's spelling "horen" where the back end
  // uses "hoeren", and a skill with a slash in it, which must not lead to some other path.
  for (auto [skill, teil] : std::vector<std::pair<std::string, int>>{{"lesen", 9}, {"horen", 1}, {"a/b", 1}}) {
    SCOPED_TRACE(skill + " " + std::to_string(teil));
    try {
      run(repo.getTip(skill, teil));
      ADD_FAILURE() << "a missing sheet was answered";
    } catch (...) {
      // The classifier takes an exception pointer, and current_exception gives the one being
      // handled only inside the catch block.
      EXPECT_TRUE(isPrepTipNotFound(std::current_exception()));
    }
  }
  // Other failures are not "not found".
  backend->fault({{"path", "/api/prep-tips/lesen/1"}, {"status", 500}, {"times", 1}});
  try {
    run(repo.getTip("lesen", 1));
    ADD_FAILURE() << "a server error was answered";
  } catch (...) {
    EXPECT_FALSE(isPrepTipNotFound(std::current_exception()));
  }
}

}  // namespace
}  // namespace sorvani::app
