// The exams catalogue through real input against tools/dev-backend: search, sort, filter and
// reset; the narrow layout's filter panel and show-all; a part opened from the catalogue runs
// its configuration and exercise inside "/exams", and backing out returns to the catalogue.

#include <gtest/gtest.h>

#include <regex>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class ExamsE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  static std::string textOf(RealApp& app, const std::string& id) {
    auto s = app.state();
    for (const auto& t : s.texts) {
      if (t.id == id) return t.text;
    }
    return "";
  }
  static bool waitText(RealApp& app, const std::string& id, const std::string& text) {
    return app.waitFor([&](const AppState& s) {
      for (const auto& t : s.texts) {
        if (t.id == id && t.text == text) return true;
      }
      return false;
    });
  }
  static bool routeStartsWith(RealApp& app, const std::string& prefix) {
    return app.waitFor([&](const AppState& s) { return s.route.rfind(prefix, 0) == 0 && !s.page.empty(); }, 20s);
  }
  static std::unique_ptr<RealApp> openCatalogue(int width) {
    auto app = startApp(*backend, Start::signedIn, width, 720);
    EXPECT_TRUE(app->waitRoute("/home"));
    // The sidebar's entry when wide, the bottom bar's when narrow: named alike.
    app->click("Exams");
    EXPECT_TRUE(app->waitRoute("/exams"));
    EXPECT_TRUE(app->waitControl("exams-open-sprachbausteine-mt1-t1", 20s).has_value());
    return app;
  }

  static inline DevBackend* backend = nullptr;
};

TEST_F(ExamsE2eTest, SearchSortFilterAndReset) {
  auto app = openCatalogue(1280);
  const std::string all = textOf(*app, "exams-count");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(all, m, std::regex("(\\d+) Übungen"))) << all;
  const std::string total = m[1];
  EXPECT_FALSE(app->state().find("exams-reset"));
  // Wide: the panel is always there and there is no filter button.
  EXPECT_TRUE(app->state().find("exams-chip-module-all"));
  EXPECT_FALSE(app->state().find("exams-filter-toggle"));

  // Search: the module id takes part, so "LESEN " finds the six reading items only.
  app->click("exams-search");
  ASSERT_TRUE(app->waitFocus("exams-search"));
  app->type("LESEN ");
  ASSERT_TRUE(waitText(*app, "exams-count", "6 von " + total + " Übungen"));
  auto s = app->state();
  EXPECT_TRUE(s.find("exams-open-lesen-mt2-t3"));
  EXPECT_FALSE(s.find("exams-open-horen-mt1-t1"));
  EXPECT_TRUE(s.find("exams-reset"));
  // The clear button empties the field and the query.
  app->click("exams-search-clear");
  ASSERT_TRUE(waitText(*app, "exams-count", total + " Übungen"));
  EXPECT_FALSE(app->state().find("exams-reset"));

  // Sort by name with the keyboard on the open drop-down: the count stays whole, but the
  // filters are active (reset offered).
  app->click("exams-sort");
  app->waitStill();
  app->key("Down");
  app->waitStill();
  app->enter();
  ASSERT_TRUE(app->waitControl("Sortieren: Name").has_value());
  EXPECT_EQ(textOf(*app, "exams-count"), total + " Übungen");
  EXPECT_TRUE(app->state().find("exams-reset"));

  // Module filter, then a status nobody has reached: nothing left, the empty view.
  app->click("exams-chip-module-schreiben");
  ASSERT_TRUE(waitText(*app, "exams-count", "2 von " + total + " Übungen"));
  {
    auto st = app->state();
    EXPECT_TRUE(st.find("exams-open-schreiben-mt2-t1"));
    EXPECT_FALSE(st.find("exams-open-lesen-mt1-t1"));
  }
  app->click("exams-chip-status-completed");
  ASSERT_TRUE(waitText(*app, "exams-count", "0 von " + total + " Übungen"));
  ASSERT_TRUE(app->waitControl("exams-empty-reset").has_value());

  // Reset from the empty view: everything back, the sort too.
  app->click("exams-empty-reset");
  ASSERT_TRUE(waitText(*app, "exams-count", total + " Übungen"));
  EXPECT_TRUE(app->waitControl("Sortieren: neueste").has_value());
  EXPECT_FALSE(app->state().find("exams-reset"));
  EXPECT_TRUE(app->state().find("exams-open-horen-mt1-t1"));
  // Writing reads "view" whatever its status.
  const auto after = app->state();
  const auto* writing = after.find("exams-open-schreiben-mt1-t1");
  ASSERT_TRUE(writing);
  EXPECT_EQ(writing->name.rfind("Übung ansehen", 0), 0u) << writing->name;
}

TEST_F(ExamsE2eTest, NarrowWindowFoldsThePanelAndLongGroups) {
  auto app = openCatalogue(360);
  auto s = app->state();
  ASSERT_TRUE(s.find("exams-filter-toggle"));
  EXPECT_FALSE(s.find("exams-chip-module-all"));
  // Listening has more than two items: two rows and the button naming them all.
  EXPECT_TRUE(s.find("exams-open-horen-mt1-t1"));
  EXPECT_FALSE(s.find("exams-open-horen-mt2-t1"));
  ASSERT_TRUE(app->scrollIntoView("exams-group-toggle-horen"));
  app->click("exams-group-toggle-horen");
  ASSERT_TRUE(app->waitControl("exams-open-horen-mt2-t1").has_value());
  ASSERT_TRUE(app->scrollIntoView("exams-group-toggle-horen"));
  app->click("exams-group-toggle-horen");
  ASSERT_TRUE(app->waitFor([](const AppState& st) { return !st.find("exams-open-horen-mt2-t1"); }));

  // The filter button opens the panel; its summary names the filters set.
  ASSERT_TRUE(app->scrollIntoView("exams-filter-toggle"));
  app->click("exams-filter-toggle");
  ASSERT_TRUE(app->waitControl("exams-chip-module-lesen").has_value());
  ASSERT_TRUE(app->scrollIntoView("exams-chip-module-lesen"));
  app->click("exams-chip-module-lesen");
  ASSERT_TRUE(app->waitControl("Filtern · Lesen").has_value());
}

TEST_F(ExamsE2eTest, APartRunsConfigAndExerciseInsideTheCatalogue) {
  auto app = openCatalogue(1280);
  ASSERT_TRUE(app->scrollIntoView("exams-open-sprachbausteine-mt1-t1"));
  app->click("exams-open-sprachbausteine-mt1-t1");
  ASSERT_TRUE(app->waitRoute("/exams/sprachbausteine/1/config?modelltest=1"));
  ASSERT_TRUE(app->waitControl("Übung starten", 20s).has_value());
  app->click("zr-mode-practice");
  app->waitStill();
  ASSERT_TRUE(app->scrollIntoView("Übung starten"));
  app->click("Übung starten");
  ASSERT_TRUE(routeStartsWith(*app, "/exams/sprachbausteine/1/exercise?timed=false"));
  // Check the answers, then save.
  ASSERT_TRUE(app->waitControl("Antworten prüfen", 20s).has_value());
  app->waitStill();
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden").has_value());
  // Back out the way the learner came: the exercise, then the configuration, then the
  // catalogue, all on the catalogue's branch.
  app->click("Zurück");
  ASSERT_TRUE(app->waitRoute("/exams/sprachbausteine/1/config?modelltest=1"));
  ASSERT_TRUE(app->waitControl("Zurück").has_value());
  app->click("Zurück");
  ASSERT_TRUE(app->waitRoute("/exams"));
  EXPECT_TRUE(app->waitControl("exams-open-sprachbausteine-mt1-t1", 20s).has_value());
}

// Answered and saved under the catalogue: the result opens inside "/exams" and leaving it
// returns to the catalogue.
TEST_F(ExamsE2eTest, APartSavedInsideTheCatalogueShowsItsResultAndLeaveReturns) {
  auto app = openCatalogue(1280);
  ASSERT_TRUE(app->scrollIntoView("exams-open-sprachbausteine-mt1-t1"));
  app->click("exams-open-sprachbausteine-mt1-t1");
  ASSERT_TRUE(app->waitControl("Übung starten", 20s).has_value());
  app->click("zr-mode-practice");
  app->waitStill();
  ASSERT_TRUE(app->scrollIntoView("Übung starten"));
  app->click("Übung starten");
  ASSERT_TRUE(routeStartsWith(*app, "/exams/sprachbausteine/1/exercise?timed=false"));
  ASSERT_TRUE(app->waitControl("gap-1", 20s).has_value());
  app->waitStill(5s, 300ms);
  // One gap answered: a click opens its choices, Down and Return pick one.
  app->click("gap-1");
  app->waitStill(3s, 200ms);
  app->key("Down");
  app->key("Return");
  app->waitStill(3s, 200ms);
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden").has_value());
  app->waitStill();
  app->click("Speichern und beenden");
  ASSERT_TRUE(routeStartsWith(*app, "/exams/sprachbausteine/1/result?attemptId="));
  ASSERT_TRUE(app->waitControl("practice-result-leave", 20s).has_value());
  EXPECT_EQ(backend->requests("/api/sprachbausteine/submit").size(), 1u);
  app->click("practice-result-leave");
  ASSERT_TRUE(app->waitRoute("/exams"));
  EXPECT_TRUE(app->waitControl("exams-open-sprachbausteine-mt1-t1", 20s).has_value());
}

TEST_F(ExamsE2eTest, SpeakingRowsOpenTheSpeakingConfiguration) {
  auto app = openCatalogue(1280);
  ASSERT_TRUE(app->scrollIntoView("exams-open-sprechen_teile-mt1-t2"));
  app->click("exams-open-sprechen_teile-mt1-t2");
  ASSERT_TRUE(app->waitRoute("/exams/sprechen_teile/2/config?modelltest=1"));
  // The speaking module's own configuration, view-only under the catalogue.
  EXPECT_TRUE(app->waitControl("Übung ansehen", 20s).has_value());
  EXPECT_FALSE(app->state().findText("speakingConfig"));
}

// The catalogue at the widest and the narrowest width, light and dark: its heading, counts
// and row titles stay readable (shots kept with SORVANI_SHOTS for a look).
TEST_F(ExamsE2eTest, ReadableLightAndDarkWideAndNarrow) {
  for (int width : {1280, 360}) {
    SCOPED_TRACE(width);
    auto app = openCatalogue(width);
    auto shown = [](const AppState& st) {
      std::vector<Text> out;
      for (const auto& t : st.texts) {
        if (t.id != "exams-title" && t.id != "exams-count" && t.id.rfind("exams-title-", 0) != 0) continue;
        if (t.glyphs.empty() || !t.visible.contains(t.glyphs.cx(), t.glyphs.cy())) continue;
        out.push_back(t);
      }
      return out;
    };
    auto check = [&](const std::string& theme) {
      // The heading, the count and at least one row title are on screen.
      ASSERT_TRUE(app->waitFor([&](const AppState& st) { return shown(st).size() >= 3; }, 15s)) << theme;
      app->waitStill();
      auto texts = shown(app->state());
      auto shot = app->screenshot();
      app->shot("exams-" + theme + "-" + std::to_string(width) + "x720");
      for (const auto& t : texts) {
        EXPECT_GE(strongestContrast(shot, t.glyphs), 3.0) << theme << " \"" << t.text << "\"";
      }
    };
    check("light");
    app->click("Profil");
    ASSERT_TRUE(app->waitRoute("/reglages"));
    ASSERT_TRUE(app->scrollIntoView("reglages-theme"));
    app->click("reglages-theme");
    app->click("settings-theme-sheet-1");  // dark
    app->waitStill();
    app->click("Exams");
    ASSERT_TRUE(app->waitRoute("/exams"));
    ASSERT_TRUE(app->waitControl("exams-open-horen-mt1-t1", 20s).has_value());
    check("dark");
  }
}

}  // namespace
}  // namespace sorvani::testing
