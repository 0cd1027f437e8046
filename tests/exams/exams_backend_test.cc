// The catalogue composed from the real module services over the real HTTP client against
// tools/dev-backend: every module's parts for both model tests, the modules asked for at
// the same time (the back end's request log), and a module that fails left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "reading/backend_fixture.h"
#include "app/network/api_client.h"
#include "app/entry.h"
#include "app/exams_module_loaders.h"
#include "app/features/exams/domain/exams_service.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/sync/attempt_id.h"
#include "support/app_session.h"

namespace sorvani::app::testing {
namespace {

// The module each part-list call belongs to, by its path.
std::string moduleOfPath(const std::string& path) {
  if (path == "/api/listening/teils") return "horen";
  if (path == "/api/reading/exercise") return "lesen";
  if (path == "/api/sprachbausteine/exercise") return "sprachbausteine";
  if (path == "/api/writing/exercise") return "schreiben";
  if (path == "/api/speaking/teils") return "sprechen_teile";
  return "";
}

class ExamsBackendTest : public BackendTest {
 protected:
  std::unique_ptr<sorvani::testing::TestAppSession> session() {
    auto overrides = repositoryOverrides();
    overrides.push_back(apiClientProvider.overrideWithValue(client_));
    overrides.push_back(examsLoaderTableOverride());
    return std::make_unique<sorvani::testing::TestAppSession>(std::move(overrides));
  }
  std::vector<ExamCatalogItem> load() {
    auto s = session();
    auto items = run(s->container().future(examsCatalogProvider));
    settle();  // the attempt histories' background refreshes
    return items;
  }
  void submitListening(const std::string& teil) {
    run(client_->post("/api/listening/submit", nlohmann::json{{"type", teil},
                                                              {"modelltestNumber", 1},
                                                              {"timed", false},
                                                              {"content_revision", "r"},
                                                              {"answers", nlohmann::json::object()},
                                                              {"attemptId", newAttemptId()},
                                                              {"durationSeconds", 30}}));
  }
  void listeningParts(int count) {
    nlohmann::json parts = nlohmann::json::array();
    for (int i = 1; i <= count; ++i)
      parts.push_back({{"id", std::to_string(i)}, {"title", "Teil " + std::to_string(i)}, {"part", i}});
    backend_->fault({{"path", "/api/listening/teils"}, {"status", 200}, {"body", parts}});
  }
  static std::vector<ExamCatalogItem> rowsOf(const std::vector<ExamCatalogItem>& items, const std::string& module) {
    std::vector<ExamCatalogItem> out;
    for (const auto& i : items)
      if (i.moduleId == module) out.push_back(i);
    return out;
  }
  static std::vector<ExamCatalogItem> speakingRows(const std::vector<ExamCatalogItem>& items) {
    std::vector<ExamCatalogItem> out;
    for (const auto& i : items)
      if (i.moduleId == "sprechen_teile") out.push_back(i);
    return out;
  }
};

TEST_F(ExamsBackendTest, EveryModulesPartsForBothModelTests) {
  auto items = load();
  std::map<std::string, int> perModule;
  for (const auto& i : items) perModule[i.moduleId]++;
  for (const auto& m : examCatalogModuleIds()) EXPECT_GT(perModule[m], 0) << m;
  EXPECT_EQ(perModule["sprachbausteine"], 4);
  EXPECT_EQ(perModule["schreiben"], 2);
  EXPECT_EQ(perModule["sprechen_teile"], 6);
  // Module order, then model test 1 before 2.
  EXPECT_EQ(items.front().moduleId, "horen");
  EXPECT_EQ(items.front().modelltestId, 1);
  EXPECT_EQ(items.back().moduleId, "sprechen_teile");
  EXPECT_EQ(items.back().modelltestId, 2);
  for (const auto& i : items) {
    EXPECT_EQ(i.status, ExamItemStatus::neverOpened) << i.id;
    EXPECT_EQ(i.title.rfind("Modelltest " + std::to_string(i.modelltestId), 0), 0u) << i.title;
  }
}

TEST_F(ExamsBackendTest, ModulesAreAskedForAtTheSameTime) {
  // Every module's answer waits: one module after the other would log each module's first
  // call only after the whole chain of the one before. The week, which three modules share,
  // answers at once (the first matching rule wins) and is not a module's call.
  backend_->fault({{"path", "/api/modelltests/of-the-week"}, {"delayMs", 0}});
  backend_->fault({{"pathPrefix", "/api/"}, {"delayMs", 250}});
  backend_->del("/__dev/requests");  // the fixture's sign-in
  load();
  std::vector<std::string> firstFive;
  for (const auto& r : backend_->requests()) {
    if (firstFive.size() == 5) break;
    if (r["path"] == "/api/modelltests/of-the-week") continue;
    firstFive.push_back(r["path"].get<std::string>());
  }
  std::set<std::string> modules;
  for (const auto& p : firstFive) modules.insert(moduleOfPath(p));
  EXPECT_EQ(modules, (std::set<std::string>{"horen", "lesen", "sprachbausteine", "schreiben", "sprechen_teile"}))
      << "first five requests: " << ::testing::PrintToString(firstFive);
}

TEST_F(ExamsBackendTest, AModuleThatFailsIsLeftOutAndTheOthersShown) {
  backend_->fault({{"path", "/api/reading/exercise"}, {"status", 503}});
  backend_->fault({{"path", "/api/speaking/teils"}, {"status", 200}, {"body", {{"not", "a list"}}}});
  auto items = load();
  std::set<std::string> modules;
  for (const auto& i : items) modules.insert(i.moduleId);
  EXPECT_EQ(modules, (std::set<std::string>{"horen", "sprachbausteine", "schreiben"}));
}

// Offline, the speaking rows come from the speaking module's cached part list, as its hub's
// cards do.
TEST_F(ExamsBackendTest, OfflineTheSpeakingRowsStayFromTheCachedPartList) {
  const auto online = speakingRows(load());
  ASSERT_EQ(online.size(), 6u);
  backend_->stop();
  const auto offline = speakingRows(load());
  ASSERT_EQ(offline.size(), online.size());
  for (std::size_t i = 0; i < online.size(); ++i) {
    EXPECT_EQ(offline[i].id, online[i].id);
    EXPECT_EQ(offline[i].title, online[i].title);
  }
  backend_->start();
}

// An evaluated part and one whose evaluation waits in the offline queue: the catalogue's rows
// of those parts carry the status and score the speaking hub's history shows.
TEST_F(ExamsBackendTest, SpeakingRowsShowTheSpeakingHistorysStatusAndScore) {
  {
    auto s = session();
    auto service = s->container().read(speakingServiceProvider);
    run(service->evaluate(newAttemptId(), 95, 2, "Ich möchte am Samstag ein Fest für Anna organisieren."));
    backend_->fault({{"path", "/api/speaking/evaluate"}, {"drop", true}, {"times", 1}});
    EXPECT_ANY_THROW(run(service->evaluate(newAttemptId(), 60, 3, "Ich finde, dass Sport wichtig ist.")));
    settle();
  }
  auto s = session();
  auto items = run(s->container().future(examsCatalogProvider));
  settle();
  struct Case {
    std::string teil;
    ExamItemStatus status;
  };
  const Case cases[] = {
      {"1", ExamItemStatus::neverOpened}, {"2", ExamItemStatus::inProgress}, {"3", ExamItemStatus::inProgress}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Teil " + c.teil);
    const auto history = run(s->container().future(speakingAttemptsProvider(c.teil)));
    for (const auto& row : speakingRows(items)) {
      if (row.teilId != c.teil) continue;
      EXPECT_EQ(row.status, c.status) << row.id;
      if (history.empty()) {
        EXPECT_FALSE(row.scorePercent) << row.id;
      } else {
        ASSERT_TRUE(row.scorePercent) << row.id;
        EXPECT_EQ(*row.scorePercent, history.front().score) << row.id;
      }
    }
  }
}

// Each listed part's history is asked for on its own, with its part number; the server's
// session records need not name their part. A part the server has a session of shows it,
// the others stay never opened.
TEST_F(ExamsBackendTest, EachListeningPartsHistoryIsAskedForWithItsPart) {
  submitListening("2");
  listeningParts(4);
  backend_->del("/__dev/requests");
  const auto items = load();
  std::multiset<std::string> asked;
  for (const auto& r : backend_->requests("/api/listening/sessions"))
    asked.insert(r["query"].value("teilNumber", "<none>"));
  EXPECT_EQ(asked, (std::multiset<std::string>{"1", "2", "3", "4"}));
  std::size_t rows = 0;
  for (const auto& i : items) {
    if (i.moduleId != "horen") continue;
    ++rows;
    EXPECT_EQ(i.status != ExamItemStatus::neverOpened, i.teilId == "2") << i.id;
  }
  EXPECT_EQ(rows, 8u);
}

// The rows do not wait for thousands of histories: the parts come out as soon as every part
// list is in, while the listening histories are still held back, and each history joins its
// rows when it arrives, before the last one is in.
TEST_F(ExamsBackendTest, PartsComeBeforeTheirHistoriesAndEachHistoryFollows) {
  submitListening("1");
  listeningParts(2);
  backend_->fault({{"path", "/api/listening/sessions"}, {"delayMs", 2000}});
  auto s = session();
  auto& c = s->container();
  container::Watcher watch(c, [] {});
  auto catalog = [&]() -> const container::AsyncValue<std::vector<ExamCatalogItem>>& {
    return watch.watch(examsCatalogProvider);
  };
  auto soFar = [&]() { return watch.watch(examsCatalogSoFarProvider).valueOrNull(); };
  (void)catalog();
  ASSERT_TRUE(async::runUntil([&] { return soFar() != nullptr; }, std::chrono::seconds(5)));
  EXPECT_FALSE(catalog().valueOrNull());
  auto horen = rowsOf(*soFar(), "horen");
  ASSERT_EQ(horen.size(), 4u);
  for (const auto& row : horen) EXPECT_EQ(row.status, ExamItemStatus::neverOpened) << row.id;
  EXPECT_EQ(rowsOf(*soFar(), "sprechen_teile").size(), 6u);

  auto teilOneAttempted = [&] {
    for (const auto& row : rowsOf(*soFar(), "horen"))
      if (row.teilId == "1" && row.status != ExamItemStatus::neverOpened) return true;
    return false;
  };
  ASSERT_TRUE(async::runUntil(teilOneAttempted, std::chrono::seconds(3)));
  EXPECT_FALSE(catalog().valueOrNull()) << "part 2's history is still held back";

  ASSERT_TRUE(async::runUntil([&] { return catalog().valueOrNull() != nullptr; }, std::chrono::seconds(6)));
  for (const auto& row : rowsOf(*catalog().valueOrNull(), "horen"))
    EXPECT_EQ(row.status != ExamItemStatus::neverOpened, row.teilId == "1") << row.id;
  settle();
}

}  // namespace
}  // namespace sorvani::app::testing
