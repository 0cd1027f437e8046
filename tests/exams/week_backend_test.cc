// The model test of the week through the app's real container against tools/dev-backend:
// with the back end naming model test 3, every practice module's part list and content, the
// listening check's body and the catalogue's parts are those of 3 (the request log shows
// what the app asked for and sent); the week held in the device cache answers when the back
// end cannot be reached, and without it the modules fail rather than guess a number.

#include <gtest/gtest.h>

#include <set>

#include "app/network/api_client.h"
#include "app/entry.h"
#include "app/exams_module_loaders.h"
#include "app/features/exams/domain/exams_service.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/writing/writing_feature.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "reading/backend_fixture.h"
#include "support/app_session.h"

namespace sorvani::app::testing {
namespace {

// The online flag as a test sets it (offline at first).
class TestOnline : public container::Notifier<container::AsyncValue<bool>> {
 public:
  void set(bool online) { setState(container::AsyncValue<bool>::data(online)); }

 protected:
  container::AsyncValue<bool> build() override { return container::AsyncValue<bool>::data(false); }
};
const container::NotifierProvider<TestOnline> testOnlineProvider(container::Options{"testOnlineProvider"});

class WeekBackendTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    backend_->post("/__dev/modelltests/week", {{"number", 3}});
    backend_->del("/__dev/requests");
  }
  std::unique_ptr<sorvani::testing::TestAppSession> session(std::vector<container::Override> more = {}) {
    auto overrides = repositoryOverrides();
    overrides.insert(overrides.end(), more.begin(), more.end());
    overrides.push_back(apiClientProvider.overrideWithValue(client_));
    overrides.push_back(examsLoaderTableOverride());
    return std::make_unique<sorvani::testing::TestAppSession>(std::move(overrides));
  }
  // The "modelltest" query of every request to `path`, in order.
  std::vector<std::string> asked(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : backend_->requests(path)) out.push_back(r["query"].value("modelltest", "<none>"));
    return out;
  }
};

TEST_F(WeekBackendTest, EveryModulesPartsAndContentAreTheWeeks) {
  auto s = session();
  auto& c = s->container();

  auto listening = run(c.future(listeningExerciseTypesProvider));
  ASSERT_EQ(listening.types.size(), 3u);
  EXPECT_EQ(listening.types[0].title, "Teil 1 · Modelltest 3");
  auto heard = run(c.future(listeningExerciseProvider("2")));
  ASSERT_FALSE(heard.questions.empty());
  EXPECT_EQ(heard.audioId, "mt3-teil2");

  auto reading = run(c.future(readingExerciseTypesProvider));
  EXPECT_FALSE(reading.error);
  EXPECT_EQ(run(c.future(readingExercisePayloadProvider)).contentRevision, "lesen-mt3-r1");

  auto gaps = run(c.future(sprachbausteineExerciseTypesProvider));
  EXPECT_FALSE(gaps.error);
  EXPECT_EQ(run(c.future(sprachbausteineExercisePayloadProvider)).contentRevision, "sb-mt3-r1");

  auto writing = run(c.future(writingExerciseTypesProvider));
  ASSERT_EQ(writing.size(), 1u);
  EXPECT_EQ(writing[0].title, "E-Mail an die Vermieterin");
  EXPECT_EQ(run(c.future(writingExercisePayloadProvider("1"))).id, "schreiben-mt3-teil1");

  // Asked for once, then held: every reader shares it.
  EXPECT_EQ(backend_->requests("/api/modelltests/of-the-week").size(), 1u);
  for (const char* path : {"/api/listening/teils", "/api/listening/exercise", "/api/reading/exercise",
                           "/api/sprachbausteine/exercise", "/api/writing/exercise"}) {
    const auto queries = asked(path);
    EXPECT_EQ(std::set<std::string>(queries.begin(), queries.end()), std::set<std::string>{"3"}) << path;
  }
}

TEST_F(WeekBackendTest, TheListeningCheckSendsTheWeeksNumber) {
  auto s = session();
  auto& c = s->container();
  auto payload = run(c.future(listeningExerciseProvider("1")));
  std::vector<std::string> errors;
  ListeningExerciseController::Hooks hooks;
  hooks.showError = [&](const std::string& t) { errors.push_back(t); };
  hooks.showInfo = [&](const std::string& t) { errors.push_back(t); };
  ListeningExerciseController ctl(c, "1", false, hooks, nullptr);
  ctl.setPayload(payload);
  ctl.setAnswer("q1", "+");
  ctl.setAnswer("q2", "-");
  run(ctl.check());
  EXPECT_TRUE(errors.empty()) << errors.front();
  auto sent = bodiesTo("/api/listening/submit");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["modelltestNumber"], 3);
  EXPECT_EQ(sent[0]["type"], "1");
  EXPECT_TRUE(ctl.reviewing());
}

TEST_F(WeekBackendTest, TheCataloguesActivePartsAreTheWeeks) {
  auto s = session();
  auto items = run(s->container().future(examsCatalogProvider));
  settle();
  std::map<std::string, std::set<std::string>> titles;
  for (const auto& i : items) titles[i.moduleId].insert(i.title);
  EXPECT_TRUE(titles["horen"].count("Modelltest 1 · Teil 1 · Modelltest 3")) << ::testing::PrintToString(titles);
  EXPECT_TRUE(titles["schreiben"].count("Modelltest 2 · E-Mail an die Vermieterin"))
      << ::testing::PrintToString(titles);
  EXPECT_EQ(asked("/api/listening/teils"), std::vector<std::string>{"3"});
  EXPECT_EQ(asked("/api/sprachbausteine/exercise"), std::vector<std::string>{"3"});
  EXPECT_EQ(asked("/api/writing/exercise"), std::vector<std::string>{"3"});
}

TEST_F(WeekBackendTest, WithoutTheBackEndTheCachedWeekAnswersAndWithoutACacheTheModulesFail) {
  // A week held from an earlier start; the back end cannot be reached for it now.
  putText("zarn_modelltests_of_the_week_v1",
          R"({"id":"w","number":2,"title":"Modelltest 2","periodStart":"2026-12-07","periodEnd":"2026-12-13"})");
  backend_->fault({{"path", "/api/modelltests/of-the-week"}, {"drop", true}});
  {
    auto s = session();
    auto& c = s->container();
    EXPECT_EQ(run(c.future(activeTrainingModelltestNumberProvider)), 2);
    EXPECT_EQ(run(c.future(listeningExerciseTypesProvider)).types[0].title, "Teil 1 · Modelltest 2");
    EXPECT_EQ(asked("/api/listening/teils"), std::vector<std::string>{"2"});
  }

  // A first start: no week anywhere. No module falls back to a number of its own.
  prefs().remove("zarn_modelltests_of_the_week_v1");
  backend_->del("/__dev/requests");
  auto s = session();
  auto& c = s->container();
  EXPECT_THROW(run(c.future(activeTrainingModelltestNumberProvider)), std::exception);
  EXPECT_THROW(run(c.future(listeningExerciseTypesProvider)), std::exception);
  EXPECT_TRUE(run(c.future(readingExerciseTypesProvider)).error);
  EXPECT_TRUE(run(c.future(sprachbausteineExerciseTypesProvider)).error);
  EXPECT_THROW(run(c.future(writingExerciseTypesProvider)), std::exception);
  for (const char* path :
       {"/api/listening/teils", "/api/reading/exercise", "/api/sprachbausteine/exercise", "/api/writing/exercise"})
    EXPECT_TRUE(backend_->requests(path).empty()) << path;

  // A module's retry once the back end answers again asks for the week again, and the
  // readers that watch the number load the week's content with it.
  backend_->del("/__dev/faults");
  backend_->del("/__dev/requests");
  retryFailedModelltestOfTheWeek(c);
  c.invalidate(readingExerciseTypesProvider);
  auto reading = run(c.future(readingExerciseTypesProvider));
  EXPECT_FALSE(reading.error);
  EXPECT_EQ(asked("/api/reading/exercise"), std::vector<std::string>{"3"});
  // A week that was had is kept: a retry asks nothing.
  retryFailedModelltestOfTheWeek(c);
  EXPECT_EQ(run(c.future(activeTrainingModelltestNumberProvider)), 3);
  EXPECT_EQ(backend_->requests("/api/modelltests/of-the-week").size(), 1u);
}

TEST_F(WeekBackendTest, BackOnlineTheModulesAskForAWeekThatCouldNotBeHad) {
  backend_->fault({{"path", "/api/modelltests/of-the-week"}, {"drop", true}});
  auto s = session({isOnlineProvider.overrideWith(
      [](container::Ref& ref) -> container::AsyncValue<bool> { return ref.watch(testOnlineProvider); })});
  auto& c = s->container();
  // What the hubs watch while they are shown.
  c.read(listeningRefreshOnReconnectProvider);
  c.read(readingRefreshOnReconnectProvider);
  c.read(sprachbausteineRefreshOnReconnectProvider);
  EXPECT_THROW(run(c.future(listeningExerciseTypesProvider)), std::exception);
  EXPECT_TRUE(run(c.future(readingExerciseTypesProvider)).error);
  EXPECT_TRUE(run(c.future(sprachbausteineExerciseTypesProvider)).error);

  backend_->del("/__dev/faults");
  backend_->del("/__dev/requests");
  c.read(testOnlineProvider.notifier()).set(true);
  EXPECT_EQ(run(c.future(listeningExerciseTypesProvider)).types[0].title, "Teil 1 · Modelltest 3");
  EXPECT_FALSE(run(c.future(readingExerciseTypesProvider)).error);
  EXPECT_FALSE(run(c.future(sprachbausteineExerciseTypesProvider)).error);
  EXPECT_EQ(backend_->requests("/api/modelltests/of-the-week").size(), 1u) << "asked once for every module";
  EXPECT_EQ(asked("/api/reading/exercise"), std::vector<std::string>{"3"});
  EXPECT_EQ(asked("/api/sprachbausteine/exercise"), std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace sorvani::app::testing
