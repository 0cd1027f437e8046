// The catalogue's module routes show the modules' own screens, and the module navigation
// keeps the learner inside the catalogue's branch. The app's route table and a real router;
// the module screens are stand-ins that record what they were given (GTK: under Xvfb).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>

#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/features/exams/exams_feature.h"
#include "app/ui/utils/exams_module_navigation.h"
#include "sorvani/async/run.h"
#include "sorvani/container/container.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

struct ListeningArgsStandIn {
  std::string type;
};
struct ReadingArgsStandIn {};

class ExamsRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
  }
  void SetUp() override {
    auto& reg = PageRegistry::instance();
    reg.clear();
    registerExamsFeature(container_);
    // The catalogue page itself is not under test here.
    standIn("exams");
    for (const char* key :
         {"listeningConfig", "listeningExercise", "listeningResult", "readingConfig", "readingExercise",
          "readingResult", "sprachbausteineConfig", "sprachbausteineExercise", "sprachbausteineResult", "writingConfig",
          "writingExercise", "writingCorrectionResult", "speakingConfig", "speakingExercise",
          "speakingEvaluationResult", page_keys::examsListeningResultLoader, page_keys::examsReadingResultLoader,
          page_keys::examsSprachbausteineResultLoader}) {
      standIn(key);
    }
    accept<ListeningArgsStandIn>("listeningResult");
    accept<ReadingArgsStandIn>("readingResult");
    config_.routes = buildAppRoutes(nullptr);
    router_ = std::make_unique<router::Router>(config_);
  }
  void TearDown() override { PageRegistry::instance().clear(); }

  void standIn(const std::string& key) {
    PageRegistration p;
    p.build = [this, key](const PageArgs& a) -> Gtk::Widget* {
      built_.push_back({key, a});
      return Gtk::make_managed<Gtk::Label>(key);
    };
    PageRegistry::instance().add(key, p);
  }
  template <class T>
  void accept(const std::string& key) {
    PageRegistration p = *PageRegistry::instance().find(key);
    p.acceptExtra = [](const std::any& e) -> std::optional<std::string> {
      if (std::any_cast<T>(&e)) return std::string();
      return std::nullopt;
    };
    PageRegistry::instance().add(key, p);
  }
  void settle() {
    ASSERT_TRUE(async::runUntil([&] { return !router_->navigating(); }));
  }
  const std::vector<router::PageEntry>& stack() {
    const auto* sh = router_->rootStack().back().shell();
    return sh->branches[sh->current];
  }
  // Builds the visible page: the registry key of the module screen, or "<back>" for the
  // page with only the arrow back to the catalogue.
  std::string shown() {
    built_.clear();
    Gtk::Widget* w = stack().back().build();
    std::string name = w ? std::string(w->get_name()) : "";
    delete w;
    if (built_.empty()) return name == "route-back-page" ? "<back>" : "<" + name + ">";
    return built_.back().key;
  }
  std::string go(const std::string& location, std::any extra = {}) {
    router_->go(location, std::move(extra));
    settle();
    return shown();
  }
  ExamsNavContext contextOfTop() { return ExamsNavContext{router_.get(), stack().back().state}; }

  container::Container container_;
  router::RouterConfig config_;
  std::unique_ptr<router::Router> router_;
  struct Built {
    std::string key;
    PageArgs args;
  };
  std::vector<Built> built_;
};

TEST_F(ExamsRoutes, EachModuleRouteShowsTheModulesScreenWithThePart) {
  struct Case {
    std::string location;
    std::string page;
    std::string partId;
    std::map<std::string, bool> flags = {};
  };
  for (const auto& c : std::vector<Case>{
           {"/exams/horen/2/config?modelltest=2", "listeningConfig", "2"},
           {"/exams/lesen/1/config", "readingConfig", "1"},
           {"/exams/sprachbausteine/2/config", "sprachbausteineConfig", "2"},
           {"/exams/schreiben/1/config", "writingConfig", "1"},
           {"/exams/sprechen_teile/3/config", "speakingConfig", "3"},
           {"/exams/horen/1/exercise?timed=true", "listeningExercise", "1", {{"timed", true}}},
           {"/exams/lesen/3/exercise?timed=yes", "readingExercise", "3", {{"timed", false}}},
           // Writing and speaking open view-only and untimed, whatever "timed" says.
           {"/exams/schreiben/1/exercise?timed=true", "writingExercise", "1", {{"timed", false}, {"viewOnly", true}}},
           {"/exams/sprechen_teile/2/exercise?timed=true",
            "speakingExercise",
            "2",
            {{"timed", false}, {"previewOnly", true}}},
           // Writing's result: the query's part when given, else the path's; attempt "" when absent.
           {"/exams/schreiben/1/result?type=9&attemptId=w-1", "writingCorrectionResult", "9", {{"embedded", false}}},
           {"/exams/schreiben/1/result", "writingCorrectionResult", "1"},
           {"/exams/sprechen_teile/2/result", "speakingEvaluationResult", "2"},
       }) {
    EXPECT_EQ(go(c.location), c.page) << c.location;
    if (built_.empty()) continue;
    const auto& a = built_.back().args;
    EXPECT_EQ(a.text("partId"), c.partId) << c.location;
    for (const auto& [k, v] : c.flags) EXPECT_EQ(a.flag(k), v) << c.location << " " << k;
    // The screen is built from the catalogue's route: it knows it is shown below "/exams".
    EXPECT_TRUE(ExamsModuleNavigation::isUnderExams(ExamsNavContext{router_.get(), a.state})) << c.location;
    if (c.page == "writingCorrectionResult") {
      EXPECT_EQ(a.text("attemptId"), c.location.find("attemptId") != std::string::npos ? "w-1" : "");
    }
  }
}

TEST_F(ExamsRoutes, ResultRoutePrefersTheStoredAttemptAndRejectsForeignResults) {
  // Attempt id and an in-memory result: the loader, with the catalogue as the way back.
  EXPECT_EQ(go("/exams/horen/1/result?attemptId=a-7", ListeningArgsStandIn{"1"}),
            page_keys::examsListeningResultLoader);
  EXPECT_EQ(built_.back().args.text("partId"), "1");
  EXPECT_EQ(built_.back().args.text("attemptId"), "a-7");
  EXPECT_EQ(built_.back().args.text("fallbackRouteName"), "exams");
  EXPECT_EQ(go("/exams/sprachbausteine/2/result?attemptId=s-1"), page_keys::examsSprachbausteineResultLoader);
  // An empty attempt id does not count.
  EXPECT_EQ(go("/exams/horen/1/result?attemptId=", ListeningArgsStandIn{"1"}), "listeningResult");
  EXPECT_EQ(go("/exams/lesen/1/result", ReadingArgsStandIn{}), "readingResult");
  // Reading's route with listening's result, or with none: the page back to the catalogue.
  EXPECT_EQ(go("/exams/lesen/1/result", ListeningArgsStandIn{"1"}), "<back>");
  EXPECT_EQ(go("/exams/lesen/1/result"), "<back>");
}

TEST_F(ExamsRoutes, UnknownModuleShowsTheArrowBackToTheCatalogue) {
  for (const char* where : {"config", "exercise", "result?attemptId=a"}) {
    EXPECT_EQ(go(std::string("/exams/hoeren/1/") + where), "<back>") << where;
  }
}

TEST_F(ExamsRoutes, UnderExamsOnlyForThePagesOwnRouteBelowExams) {
  struct Case {
    std::optional<std::string> path;
    bool under;
  };
  for (const auto& c : std::vector<Case>{{"/exams", true},
                                         {"/exams/horen/1/config", true},
                                         {"/exams/", true},
                                         {"/examsX", false},
                                         {"/exam-day", false},
                                         {"/listening/config", false},
                                         {"/", false},
                                         {std::nullopt, false}}) {
    router::RouteState s;
    if (c.path) s.path = *c.path;
    ExamsNavContext ctx{router_.get(), c.path ? std::optional<router::RouteState>(s) : std::nullopt};
    EXPECT_EQ(ExamsModuleNavigation::isUnderExams(ctx), c.under) << c.path.value_or("(no state)");
  }
  // No router above the screen: never under the catalogue, whatever the path.
  router::RouteState s;
  s.path = "/exams";
  EXPECT_FALSE(ExamsModuleNavigation::isUnderExams(ExamsNavContext{nullptr, s}));

  // The screen's own route decides, not the page on top: a listening config below a pushed
  // catalogue page stays outside.
  go("/listening/config?type=1");
  auto listening = contextOfTop();
  router_->go("/exams/horen/1/config");
  settle();
  EXPECT_FALSE(ExamsModuleNavigation::isUnderExams(listening));
  EXPECT_TRUE(ExamsModuleNavigation::isUnderExams(contextOfTop()));
}

TEST_F(ExamsRoutes, TeilIdOfFallsBackWhenTheRouteHasNone) {
  go("/exams/lesen/2/config");
  auto under = contextOfTop();
  EXPECT_EQ(ExamsModuleNavigation::moduleIdOf(under), "lesen");
  EXPECT_EQ(ExamsModuleNavigation::teilIdOf(under, std::string("9")), "2");
  // The catalogue page below it was built for the same location: its own route has no part.
  ExamsNavContext below{router_.get(), stack().front().state};
  EXPECT_TRUE(ExamsModuleNavigation::isUnderExams(below));
  EXPECT_EQ(ExamsModuleNavigation::moduleIdOf(below), "");
  EXPECT_EQ(ExamsModuleNavigation::teilIdOf(below, std::string("9")), "9");
  go("/exams");
  auto catalogue = contextOfTop();
  EXPECT_EQ(ExamsModuleNavigation::moduleIdOf(catalogue), "");
  EXPECT_EQ(ExamsModuleNavigation::teilIdOf(catalogue, std::string("9")), "9");
  EXPECT_EQ(ExamsModuleNavigation::teilIdOf(catalogue), "");
  EXPECT_EQ(ExamsModuleNavigation::teilIdOf(ExamsNavContext{}, std::string("f")), "f");
}

TEST_F(ExamsRoutes, ConfigExerciseResultStayInTheBranchAndLeaveReturnsToTheCatalogue) {
  go("/exams");
  (void)router_->pushNamed("examsModuleConfig", {{"module", "sprachbausteine"}, {"teilId", "1"}},
                           {{"modelltest", "1"}});
  settle();
  ExamsModuleNavigation::pushExercise(contextOfTop(), true, "ignored");
  settle();
  ASSERT_EQ(stack().size(), 3u);
  EXPECT_EQ(stack().back().state.uri, "/exams/sprachbausteine/1/exercise?timed=true");

  // After the save the result replaces the exercise (default), keeping the config below.
  ExamsModuleNavigation::openResult(contextOfTop(), {{"attemptId", "att-1"}});
  settle();
  ASSERT_EQ(stack().size(), 3u);
  EXPECT_EQ(stack().back().state.uri, "/exams/sprachbausteine/1/result?attemptId=att-1");
  EXPECT_EQ(router_->location(), "/exams/sprachbausteine/1/result?attemptId=att-1");

  // Pushed on top (a past attempt from the config): back returns to the caller.
  ExamsModuleNavigation::openResult(contextOfTop(), {{"type", "1"}, {"attemptId", "old"}},
                                    ExamsOpenResultOptions{{}, std::string("schreiben"), std::string("4"), false});
  settle();
  ASSERT_EQ(stack().size(), 4u);
  EXPECT_EQ(stack().back().state.path, "/exams/schreiben/4/result");
  EXPECT_TRUE(router_->pop());
  settle();
  EXPECT_EQ(stack().back().state.uri, "/exams/sprachbausteine/1/result?attemptId=att-1");

  // Leave: the catalogue is the branch's only page again, three pages deep or not.
  ExamsModuleNavigation::goToCatalog(contextOfTop());
  settle();
  ASSERT_EQ(stack().size(), 1u);
  EXPECT_EQ(router_->location(), "/exams");
}

TEST_F(ExamsRoutes, OpenResultCarriesTheExtraUnchanged) {
  go("/exams");
  (void)router_->pushNamed("examsModuleExercise", {{"module", "horen"}, {"teilId", "2"}}, {{"timed", "false"}});
  settle();
  ExamsModuleNavigation::openResult(contextOfTop(), {}, ExamsOpenResultOptions{ListeningArgsStandIn{"2"}});
  settle();
  EXPECT_EQ(stack().back().state.path, "/exams/horen/2/result");
  EXPECT_EQ(shown(), "listeningResult");
  ASSERT_TRUE(stack().back().state.extraAs<ListeningArgsStandIn>());
  EXPECT_EQ(stack().back().state.extraAs<ListeningArgsStandIn>()->type, "2");
}

}  // namespace
