// The shell inside the real runner's SorvaniView, through real input: Tab leaves the
// navigation for the page and comes back, both ways, with the sidebar and with the bottom
// bar; Return on a navigation entry opens its branch.

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class ShellE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  // Presses `key` until the focus is in `area` (or on `id`); the trail on failure.
  static bool reach(RealApp& app, const std::string& key, const std::function<bool(const Control&)>& pred,
                    std::string& trail) {
    for (int i = 0; i < 40; ++i) {
      app.key(key);
      auto s = app.state();
      trail += " " + (s.focus ? s.focus->id + "(" + s.focus->area + ")" : std::string("(none)"));
      if (s.focus && pred(*s.focus)) return true;
    }
    return false;
  }

  static inline DevBackend* backend = nullptr;
};

TEST_F(ShellE2eTest, TabLeavesTheNavigationForThePageAndComesBack) {
  struct Case {
    int width;
    const char* start;  // the first navigation entry in that form
  };
  for (auto c : {Case{1280, "zr-sidebar-item-0"}, Case{360, "zr-shell-bar-item-0"}}) {
    SCOPED_TRACE(c.width);
    auto app = startApp(*backend, Start::signedIn, c.width, 720);
    ASSERT_TRUE(app->waitRoute("/home"));
    for (const char* key : {"Tab", "shift+Tab"}) {
      // A real click on the entry of the shown branch puts the focus there.
      app->click(c.start);
      ASSERT_TRUE(app->waitFocus(c.start));
      std::string trail;
      EXPECT_TRUE(reach(
          *app, key, [](const Control& f) { return f.area == "page"; }, trail))
          << key << " never reached the page:" << trail;
      trail.clear();
      EXPECT_TRUE(reach(
          *app, key, [&](const Control& f) { return f.id == c.start; }, trail))
          << key << " never came back to " << c.start << ":" << trail;
    }
  }
}

// An exercise's main action is part of the page's own Tab order: a full round of Tab from the
// page's first stop reaches the check button before it leaves the page for the navigation.
TEST_F(ShellE2eTest, AnExercisesCheckButtonIsInThePagesOwnTabOrder) {
  auto app = startApp(*backend, Start::signedIn);
  for (const char* step : {"Üben", "ueben-card-lesen", "Teil 1", "zr-mode-practice", "Übung starten"}) {
    ASSERT_TRUE(runStep(*app, step)) << step;
  }
  ASSERT_TRUE(app->waitControl("reading-fab"));
  // Out to the navigation, into the page's first stop, then through the page.
  std::string trail;
  ASSERT_TRUE(reach(
      *app, "Tab", [](const Control& f) { return f.area == "chrome"; }, trail))
      << trail;
  ASSERT_TRUE(reach(
      *app, "Tab", [](const Control& f) { return f.area == "page"; }, trail))
      << trail;
  trail.clear();
  EXPECT_TRUE(reach(
      *app, "Tab", [](const Control& f) { return f.id == "reading-fab" || f.area != "page"; }, trail))
      << trail;
  EXPECT_TRUE(app->state().focusIs("reading-fab")) << "left the page before its check button:" << trail;
  // Then on to the navigation, and Shift+Tab comes back to it first.
  app->tab();
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.focus && s.focus->area == "chrome"; }));
  app->key("shift+Tab");
  EXPECT_TRUE(app->waitFocus("reading-fab"));
}

TEST_F(ShellE2eTest, ReturnOnANavigationEntryOpensItsBranch) {
  auto app = startApp(*backend, Start::signedIn);
  app->click("zr-sidebar-item-0");
  ASSERT_TRUE(app->waitFocus("zr-sidebar-item-0"));
  ASSERT_TRUE(app->tabTo("zr-sidebar-item-5"));
  app->enter();
  ASSERT_TRUE(app->waitRoute("/reglages"));
}

}  // namespace
}  // namespace sorvani::testing
