// A screen reader attached through a walk over the app's main pages: it reads the whole
// accessible tree (names, roles, states, children) over and over while real input moves from
// page to page, so it also asks about pages that are going away. The app must answer every
// read without a GLib, GTK or ATK complaint (RealApp fails the test on one when it stops).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

// A German text of the app from its l10n files.
std::string germanText(const std::string& file, const std::string& key) {
  const char* src = std::getenv("SORVANI_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/assets/l10n/de/" + file + ".json");
  auto j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() && j.contains(key) ? j[key].get<std::string>() : "";
}

struct Stop {
  const char* name;
  std::vector<std::string> steps;  // from the stop before, by clicks (as in runStep)
  std::string routePrefix;
};

class AccessibilityE2eTest : public SignedInWalk {
 protected:
  void SetUp() override {
    backend->reset();
    app = startApp(*backend, Start::signedIn, GetParam().width, GetParam().height, {}, false, true);
  }
};

TEST_P(AccessibilityE2eTest, AReaderReadsEveryPageWhileTheLearnerMovesOn) {
  const std::vector<Stop> stops = {
      {"home", {}, "/home"},
      {"practice hub", {"Üben"}, "/ueben"},
      {"reading hub", {"ueben-card-lesen"}, "/reading"},
      {"reading config", {"Teil 1"}, "/reading/config"},
      {"reading exercise", {"Übung starten"}, "/reading/exercise"},
      {"reading checked", {"Antworten prüfen", waitShown("Speichern und beenden")}, "/reading/exercise"},
      {"sprachbausteine exercise",
       {"Üben", "ueben-card-sprachbausteine", "Teil 1", "Übung starten", waitShown("gap-1")},
       "/sprachbausteine/exercise"},
      {"exams", {"Exams", waitShown("exams-open-horen-mt1-t1")}, "/exams"},
      {"settings", {"Profil"}, "/reglages"},
      {"vocabulary", {"Üben", "Wortschatz & Grammatik", "Wortschatz", waitShown("Wörter-Stapel")}, "/vocab"},
      {"vocabulary deck", {"Wörter-Stapel", waitShown("vocab-swipe-card"), "Kann ich"}, "/vocab/flashcards"},
      // The narrow layout hides the bottom bar below the vocabulary: back the way it came.
      {"grammar lesson",
       {"vocab-deck-back", "vocab-home-back", "Grammatik", "Grammatik heute"},
       "/grammar-daily/lesson"},
      {"grammar card",
       {"Zurück", "Grammatik QCM", "Stufe 1", "Starten", "grammar-option-B", "Prüfen"},
       "/grammar-daily/qcm/exercise"},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    for (const auto& step : stop.steps) ASSERT_TRUE(runStep(*app, step)) << "the way broke at " << step;
    ASSERT_TRUE(
        app->waitFor([&](const AppState& s) { return routeStarts(s, stop.routePrefix) && !s.page.empty(); }, 20s))
        << "at " << app->state().route;
    // The reader reads this page whole before the learner goes on.
    EXPECT_TRUE(app->waitReaderWalks()) << "the reader stopped reading";
  }
}

// The signed-out pages with their moving parts: the slides slide, the welcome page and the
// account forms enter with a run, and each page goes while its successor enters. The reader
// reads on through every change, the app's whole cache every few milliseconds, and the
// learner does not wait for it between the presses: each group of presses must have been
// read while the pages changed, not only once they stood still.
class SignedOutAccessibilityE2eTest : public SignedInWalk {
 protected:
  void SetUp() override {
    backend->reset();
    // The consent panel stays over the slides until the learner answers it mid-walk.
    app = startApp(*backend, Start::firstStart, GetParam().width, GetParam().height, {}, true, true);
  }
  // A press on a control, then the route it leads to (none: it stays on the page).
  bool press(const std::string& control, const std::string& route = "") {
    if (!app->waitControl(control)) return false;
    app->click(control);
    if (route.empty() || app->waitRoute(route)) return true;
    ADD_FAILURE() << control << " led to " << app->state().route;
    return false;
  }
  bool back(const std::string& route) {
    app->key("alt+Left");
    if (app->waitRoute(route)) return true;
    ADD_FAILURE() << "back led to " << app->state().route;
    return false;
  }
  // Replaces what a field holds with `text` (none: empties it).
  bool retype(const std::string& field, const std::string& text) {
    if (!app->waitControl(field)) return false;
    app->click(field);
    if (!app->waitFocus(field)) return false;
    app->key("ctrl+a");
    app->key("BackSpace");
    if (!text.empty()) app->type(text);
    return true;
  }
  // Waits until a label with exactly `text` is on screen.
  bool shows(const std::string& text) {
    return app->waitFor([&](const AppState& s) {
      const Text* t = s.findText(text);
      return t && !t->visible.empty();
    });
  }
  // The reader read the whole tree again, and read while the presses since the last call
  // changed the pages.
  void readWhileChanging(const std::string& what) {
    EXPECT_TRUE(app->waitReaderWalks()) << "the reader stopped reading";
    const long now = app->readerReadsWhileChanging();
    EXPECT_GT(now, readsWhileChanging_) << "the reader read nothing while " << what << " changed";
    readsWhileChanging_ = now;
  }
  long readsWhileChanging_ = 0;
};

TEST_P(SignedOutAccessibilityE2eTest, AReaderReadsTheSlidesAndTheAccountPagesWhileTheyChange) {
  ASSERT_TRUE(app->waitRoute("/app-intro"));
  readsWhileChanging_ = app->readerReadsWhileChanging();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("slides, round " + std::to_string(round));
    // Forward and back by button, dot and arrow key, each before the last slide came to rest.
    for (const char* control :
         {"app-intro-forward", "app-intro-forward", "app-intro-dot-0", "app-intro-dot-3", "app-intro-dot-1"})
      ASSERT_TRUE(press(control));
    for (const char* key : {"Right", "Right", "Left", "Left"}) app->key(key);
    // The consent panel answered while the slides still slide: it goes, and the slides'
    // buttons move down into its room.
    if (round == 1) declineConsent(*app);
    readWhileChanging("the slides");
  }
  if (GetParam().width == 1280) {
    // Skipped from the second slide while it still slides in.
    ASSERT_TRUE(press("app-intro-dot-1"));
    ASSERT_TRUE(press("app-intro-skip", "/"));
  } else {
    ASSERT_TRUE(press("app-intro-dot-3"));
    ASSERT_TRUE(shows(germanText("accounts", "appIntroSlide4Title"))) << "the last slide did not show";
    ASSERT_TRUE(press("app-intro-forward", "/"));
  }
  // The window narrowed and widened again: the welcome page lays its button out anew.
  const int other = GetParam().width == 1280 ? 360 : 1280;
  for (int width : {other, GetParam().width, other, GetParam().width}) app->resize(width, GetParam().height);
  readWhileChanging("the slides left for the welcome page");

  ASSERT_TRUE(press("onboarding-sign-in", "/login"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("account pages, round " + std::to_string(round));
    // Each form left while it still enters, and the sign-in page entering again.
    ASSERT_TRUE(press("login-create-account", "/register"));
    ASSERT_TRUE(back("/login"));
    ASSERT_TRUE(press("login-forgot-password", "/forgot-password"));
    ASSERT_TRUE(back("/login"));
    ASSERT_TRUE(press("login-create-account", "/register"));
    ASSERT_TRUE(press("register-login-link", "/login"));
    readWhileChanging("the account pages");
  }
  // The sign-in page's errors: empty fields (each says why under it), then a password the
  // server refuses (a notice comes and goes over the page); the page is left and entered
  // again while the notice still shows.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("sign-in errors, round " + std::to_string(round));
    ASSERT_TRUE(retype("login-email", ""));
    ASSERT_TRUE(retype("login-password", ""));
    ASSERT_TRUE(press("login-submit"));
    ASSERT_TRUE(shows(germanText("common", "validationRequired"))) << "the empty fields said nothing";
    ASSERT_TRUE(retype("login-email", kDemoEmail));
    ASSERT_TRUE(retype("login-password", "not-the-password"));
    app->enter();
    ASSERT_TRUE(app->waitControl("zr-snack-bar-close")) << "the refused password showed no notice";
    ASSERT_TRUE(press("login-create-account", "/register"));
    ASSERT_TRUE(back("/login"));
    readWhileChanging("the sign-in page's errors");
  }
  // Signed in: the sign-in page goes for the dashboard.
  ASSERT_TRUE(retype("login-email", kDemoEmail));
  ASSERT_TRUE(retype("login-password", kDemoPassword));
  app->enter();
  ASSERT_TRUE(app->waitRoute("/home", 20s));
  readWhileChanging("the sign-in page left for the dashboard");
  std::cout << "[ reader   ] cache reads while the pages changed: " << app->readerReadsWhileChanging() << "\n";
}

// Readers that come and go, each walk a new client that asks for the app's whole cache, while a
// newcomer declines the consent banner, clicks through the slides about a second apart and asks
// to sign in: the bridge keeps what it handed out for some seconds and describes it to every
// new client, so it asks about the labels and buttons of the pages that went. Five first
// starts, each read on for a while after the sign-in page showed; RealApp fails a start on any
// toolkit complaint.
class ComingAndGoingReadersE2eTest : public DevBackendSuite<int> {};

TEST_P(ComingAndGoingReadersE2eTest, TheSlidesToTheSignInPageRaiseNoComplaint) {
  backend->reset();
  RealApp app(AppOptions{.apiBaseUrl = backend->baseUrl(), .screenReader = true, .readerPerWalk = true});
  app.waitStill();
  ASSERT_TRUE(app.waitRoute("/app-intro"));
  declineConsent(app);
  const auto press = [&](const std::string& control) {
    ASSERT_TRUE(app.waitControl(control)) << control;
    app.click(control);
  };
  for (int slide = 0; slide < 3; ++slide) {
    press("app-intro-forward");
    std::this_thread::sleep_for(1s);
  }
  press("app-intro-forward");
  ASSERT_TRUE(app.waitRoute("/"));
  std::this_thread::sleep_for(1s);
  press("onboarding-sign-in");
  ASSERT_TRUE(app.waitRoute("/login"));
  press("login-submit");
  std::this_thread::sleep_for(300ms);
  press("login-submit");
  // The bursts came 8 to 14 s after the sign-in page showed.
  const long walks = app.readerWalks();
  std::this_thread::sleep_for(16s);
  EXPECT_GT(app.readerWalks(), walks + 2) << "the readers stopped walking";
}

INSTANTIATE_TEST_SUITE_P(FirstStarts, ComingAndGoingReadersE2eTest, ::testing::Range(1, 6),
                         [](const auto& info) { return "start_" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Sizes, SignedOutAccessibilityE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const auto& info) { return std::string(info.param.width == 1280 ? "wide" : "narrow"); });

INSTANTIATE_TEST_SUITE_P(Sizes, AccessibilityE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const auto& info) { return std::string(info.param.width == 1280 ? "wide" : "narrow"); });

}  // namespace
}  // namespace sorvani::testing
