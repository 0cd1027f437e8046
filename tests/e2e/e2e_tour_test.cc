// The guided tour through real input against tools/dev-backend: the first sign-in on a new
// installation starts it; the learner walks all nineteen steps with the pointer and lands
// on the dashboard with the installation's flag set, and nothing was posted meanwhile; on
// the way the modules show the tour's sample content, and the listening step starts at once
// and checks on the device; a double click on Next moves one step; the settings replay it.
// Screenshots of a step go to $SORVANI_SHOTS when it is set.

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using Clock = std::chrono::steady_clock;

class TourE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  // A new installation (the tour never seen), signed in with the pointer.
  static std::unique_ptr<RealApp> firstSignIn(int width = 1280, int height = 720) {
    auto app = std::make_unique<RealApp>(
        AppOptions{.apiBaseUrl = backend->baseUrl(), .width = width, .height = height, .tourSeen = false});
    app->waitStill();
    declineConsent(*app);
    if (app->state().route == "/app-intro") {
      app->click("app-intro-skip");
      EXPECT_TRUE(app->waitRoute("/"));
    }
    signInFromWelcome(*app);
    return app;
  }

  static std::string stepLabel(int n) { return "Schritt " + std::to_string(n) + " von 19"; }
  static bool showsStep(const AppState& s, int n) { return s.findText(stepLabel(n)) != nullptr; }

  static bool flagOnDisk(RealApp& app) {
    std::ifstream in(app.home() / ".local/share/sorvani/preferences.json");
    if (!in) return false;
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.value("zarn_product_tour_auto_seen", false);
  }

  // Waits for the step's tooltip, then clicks its Next once a double-click interval has
  // passed since the last click (a quicker second click counts as the same click).
  static void next(RealApp& app, int n, Clock::time_point& lastClick) {
    ASSERT_TRUE(app.waitFor(
        [&](const AppState& s) {
          return showsStep(s, n) && s.find("tour-next") && Clock::now() - lastClick > std::chrono::milliseconds(600);
        },
        20s))
        << "step " << n << " never showed; route " << app.state().route;
    // The tooltip takes its place beside the step's target once that is laid out (later on a
    // busy machine): a click aimed before then would meet the page under it.
    app.waitStill(3s, 300ms);
    app.click("tour-next");
    lastClick = Clock::now();
  }

  static int labelsReading(const AppState& s, const std::string& text) {
    int n = 0;
    for (const auto& t : s.texts) n += t.text == text;
    return n;
  }

  // The listening step: the sample questions at once (no 3-2-1), no recording to play, and
  // the check button, pressed through the tour's dim, shows the review with every sample
  // answer right; pressed again in the review it saves nothing.
  static void listeningStepChecksOnTheDevice(RealApp& app, Clock::time_point& lastClick) {
    bool sawCountdown = false;
    ASSERT_TRUE(app.waitFor(
        [&](const AppState& s) {
          sawCountdown = sawCountdown || showsText(s, "Machen Sie sich bereit — die Aufnahme startet gleich.");
          return showsText(s, "Was möchte die Frau kaufen?");
        },
        10s))
        << "the sample questions never showed";
    EXPECT_FALSE(sawCountdown) << "the tour's step counted down";
    EXPECT_EQ(app.state().find("listening-play-button"), nullptr) << "a play control on the tour's sample";
    app.click("listening-action-button");
    lastClick = Clock::now();
    ASSERT_TRUE(app.waitFor([](const AppState& s) { return labelsReading(s, "Richtig (+)") == 2; }, 10s))
        << "the review of the two sample answers, both right, never showed";
    EXPECT_EQ(app.state().snack, "");
    app.waitStill(2s, 300ms);
    app.click("listening-action-button");
    lastClick = Clock::now();
    app.waitStill(2s, 300ms);
    const auto after = app.state();
    EXPECT_TRUE(after.route.rfind("/listening/exercise", 0) == 0) << after.route;
    EXPECT_TRUE(showsStep(after, 6));
    EXPECT_EQ(labelsReading(after, "Richtig (+)"), 2);
  }

  static inline DevBackend* backend = nullptr;
};

TEST_F(TourE2eTest, FirstSignInStartsTheTourAndWalkingItEndsOnTheDashboard) {
  auto app = firstSignIn();
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsStep(s, 1); }, 20s)) << "the tour did not start";
  EXPECT_EQ(app->state().route, "/home");
  EXPECT_NE(app->state().findText("Dein Tagesziel"), nullptr);
  const auto logged = backend->requests().size();

  // Where each step shows (the page of its route), by step number.
  const std::map<int, std::string> routes{{1, "/home"},
                                          {3, "/listening"},
                                          {5, "/listening/config"},
                                          {6, "/listening/exercise"},
                                          {7, "/reading"},
                                          {9, "/reading/config"},
                                          {10, "/reading/exercise"},
                                          {11, "/writing"},
                                          {13, "/writing/config"},
                                          {14, "/writing/exercise"},
                                          {15, "/sprachbausteine"},
                                          {17, "/sprachbausteine/config"},
                                          {18, "/sprachbausteine/exercise"},
                                          {19, "/reading/tour-score"}};
  auto lastClick = Clock::now() - 1s;
  for (int n = 1; n <= 19; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return showsStep(s, n); }, 20s))
        << "step " << n << " never showed; route " << app->state().route;
    if (auto r = routes.find(n); r != routes.end()) {
      EXPECT_TRUE(app->waitFor(
          [&](const AppState& s) { return s.route == r->second || s.route.rfind(r->second + "?", 0) == 0; }, 10s))
          << "on " << app->state().route;
    }
    if (n == 4 || n == 6 || n == 14 || n == 19) {
      app->waitStill();
      // The sample correction's verdict finishes its entrance before the shot.
      if (n == 19) (void)app->waitFor([](const AppState& s) { return s.findText("Gut strukturiert.") != nullptr; }, 3s);
      app->shot("tour-step-" + std::to_string(n) + "-1280x720-light");
    }
    if (n == 19) {
      EXPECT_NE(app->state().find("Verstanden"), nullptr) << "the last step offers Got it";
    }
    if (n == 6) {
      ASSERT_NO_FATAL_FAILURE(listeningStepChecksOnTheDevice(*app, lastClick));
    }
    if (n == 10) {
      EXPECT_TRUE(app->waitFor(
          [](const AppState& s) {
            return showsText(s, "Guten Tag, vielen Dank für Ihre Nachricht.") &&
                   showsText(s, "1. Worum geht es in der E-Mail?");
          },
          10s))
          << "the reading sample's e-mail";
    }
    // The check buttons take a press through the dim: a review, then a save that sends
    // nothing (the requests are checked at the end) and stays on the page.
    if (n == 10 || n == 18) {
      const std::string fab = n == 10 ? "reading-fab" : "sprachbausteine-fab";
      for (int press = 0; press < 2; ++press) {
        app->click(fab);
        lastClick = Clock::now();
        app->waitStill(2s, 300ms);
      }
      EXPECT_TRUE(routeStarts(app->state(), n == 10 ? "/reading/exercise" : "/sprachbausteine/exercise"))
          << app->state().route;
      EXPECT_TRUE(showsStep(app->state(), n));
    }
    if (n == 13) {
      // The writing part's sample history, newest first.
      EXPECT_TRUE(app->waitFor(
          [](const AppState& s) {
            return showsText(s, "Gute Struktur. Achten Sie auf die Anrede.") &&
                   showsText(s, "Gute Ideen. Formulierung noch verbessern.");
          },
          10s))
          << "the writing sample history";
    }
    if (n == 14) {
      const std::string sample = "Liebe Freunde, ich schreibe Ihnen einen kurzen Brief zum Uben.";
      EXPECT_TRUE(app->waitFor(
          [&](const AppState& s) {
            const Control* text = s.find("writing-text");
            return text && text->text == sample;
          },
          10s))
          << "the answer field holds the tour's sample text";
      app->click("writing-submit");
      lastClick = Clock::now();
      app->waitStill(2s, 300ms);
      EXPECT_EQ(app->state().snack, "");
      EXPECT_TRUE(routeStarts(app->state(), "/writing/exercise")) << app->state().route;
    }
    ASSERT_NO_FATAL_FAILURE(next(*app, n, lastClick));
  }

  // The tour is over: the dashboard, no tooltip, the flag on disk.
  ASSERT_TRUE(app->waitRoute("/home", 15s));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return !s.find("tour-next"); }));
  EXPECT_TRUE(app->waitFor([&](const AppState&) { return flagOnDisk(*app); }));
  // Nothing was submitted, saved or logged as completed on the server during the tour.
  auto all = backend->requests();
  for (std::size_t i = logged; i < all.size(); ++i) {
    EXPECT_NE(all[i].value("method", ""), "POST") << "posted during the tour: " << all[i].dump();
    EXPECT_NE(all[i].value("path", "").rfind("/api/listening/audio/", 0), 0u) << "a play grant: " << all[i].dump();
  }

  // A later sign-in on this installation does not start it again.
  app->click("zr-sidebar-item-5");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  app->click("reglages-sign-out");
  ASSERT_TRUE(app->waitRoute("/", 20s));
  signInFromWelcome(*app);
  app->waitStill(3s, 500ms);
  EXPECT_EQ(app->state().find("tour-next"), nullptr);
}

TEST_F(TourE2eTest, DoubleClickOnNextMovesOneStep) {
  auto app = firstSignIn();
  auto lastClick = Clock::now() - 1s;
  ASSERT_NO_FATAL_FAILURE(next(*app, 1, lastClick));
  ASSERT_NO_FATAL_FAILURE(next(*app, 2, lastClick));
  // Steps 3 and 4 share the listening page: a double click there would otherwise skip one.
  ASSERT_TRUE(app->waitFor(
      [&](const AppState& s) {
        return showsStep(s, 3) && s.find("tour-next") && Clock::now() - lastClick > std::chrono::milliseconds(600);
      },
      20s));
  auto at = *app->waitControl("tour-next");
  app->clickAt(at.rect.cx(), at.rect.cy());
  app->clickAt(at.rect.cx(), at.rect.cy());
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsStep(s, 4); }));
  app->waitStill(3s, 500ms);
  EXPECT_TRUE(showsStep(app->state(), 4)) << "moved past step 4";
  EXPECT_EQ(app->state().route, "/listening");
}

TEST_F(TourE2eTest, ReplayFromTheSettingsAndSkip) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  EXPECT_EQ(app->state().find("tour-next"), nullptr) << "an installation that saw the tour does not start it";
  app->click("zr-sidebar-item-5");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  app->click("reglages-tour");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsStep(s, 1) && s.route == "/home"; }, 20s));
  auto lastClick = Clock::now() - 1s;
  ASSERT_NO_FATAL_FAILURE(next(*app, 1, lastClick));
  ASSERT_NO_FATAL_FAILURE(next(*app, 2, lastClick));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsStep(s, 3) && s.route == "/listening"; }, 20s));
  app->click("tour-skip");
  ASSERT_TRUE(app->waitRoute("/home", 15s));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return !s.find("tour-next"); }));
}

TEST_F(TourE2eTest, StepScreenshotsAtTheNarrowestWidthLightAndDark) {
  for (int width : {1280, 360}) {
    SCOPED_TRACE(width);
    auto app = startApp(*backend, Start::signedIn, width, width == 1280 ? 720 : 640);
    ASSERT_TRUE(app->waitRoute("/home"));
    const std::string size = width == 1280 ? "1280x720" : "360x640";
    const std::string settings = width == 1280 ? "zr-sidebar-item-5" : "zr-shell-bar-item-5";
    for (const char* theme : {"light", "dark"}) {
      SCOPED_TRACE(theme);
      app->click(settings);
      ASSERT_TRUE(app->waitRoute("/reglages"));
      if (std::string(theme) == "dark") {
        app->click("reglages-theme");
        app->click("settings-theme-sheet-1");
        app->waitStill();
      }
      app->click("reglages-tour");
      auto lastClick = Clock::now() - 1s;
      for (int n = 1; n <= 3; ++n) ASSERT_NO_FATAL_FAILURE(next(*app, n, lastClick));
      ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsStep(s, 4); }, 20s));
      app->waitStill();
      app->shot("tour-step-4-" + size + "-" + theme);
      const Control* next = app->state().find("tour-next");
      ASSERT_TRUE(next);
      EXPECT_TRUE(next->onScreen()) << "Next is reachable at " << size;
      const Control* skip = app->state().find("tour-skip");
      ASSERT_TRUE(skip);
      EXPECT_TRUE(skip->onScreen());
      app->click("tour-skip");
      ASSERT_TRUE(app->waitRoute("/home", 15s));
      ASSERT_TRUE(app->waitFor([](const AppState& s) { return !s.find("tour-next"); }));
    }
  }
}

}  // namespace
}  // namespace sorvani::testing
