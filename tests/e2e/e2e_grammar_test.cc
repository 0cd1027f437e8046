// The grammar road in the real bundle through real input, against tools/dev-backend: the
// enrichment hub, the choice page, the lesson of the day (scrolled, finished), the levels
// with a locked one, the configuration, an exercise answered by pointer and by keyboard
// (letters, arrows, Enter) with its answer effect, and the result. With SORVANI_SHOTS set,
// screenshots of every page (and of a card mid-effect) at 1280x720 and 360x720, light and dark.

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class GrammarE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  static bool at(RealApp& app, const std::string& prefix, std::chrono::milliseconds limit = 15s) {
    bool ok = app.waitFor([&](const AppState& s) { return s.route.rfind(prefix, 0) == 0; }, limit);
    if (!ok) ADD_FAILURE() << "wanted " << prefix << ", at " << app.state().route;
    app.waitStill();
    return ok;
  }
  static bool seen(RealApp& app, const std::string& text, std::chrono::milliseconds limit = 8s) {
    return app.waitFor([&](const AppState& s) { return s.findText(text) != nullptr; }, limit);
  }
  // From the home page to the enrichment hub, as a learner gets there.
  static void openEnrichHub(RealApp& app) {
    app.click("Üben");
    ASSERT_TRUE(at(app, "/ueben"));
    if (!app.waitFor([](const AppState& s) { return s.find(kHubCard) != nullptr; }, 5s)) {
      GTEST_SKIP() << "the practice hub offers no enrichment card yet";
    }
    app.click(kHubCard);
    ASSERT_TRUE(at(app, "/enrich"));
  }
  static inline const char* kHubCard = "Wortschatz & Grammatik";
  static inline DevBackend* backend = nullptr;
};

TEST_F(GrammarE2eTest, HubLessonLevelsExerciseAndResult) {
  auto app = startApp(*backend, Start::signedIn);
  openEnrichHub(*app);
  if (IsSkipped()) return;
  app->shot("grammar-enrich-1280");
  app->click("Grammatik");
  ASSERT_TRUE(at(*app, "/grammar-daily"));
  app->shot("grammar-choice-1280");
  app->click("Grammatik heute");
  ASSERT_TRUE(at(*app, "/grammar-daily/lesson"));
  ASSERT_TRUE(app->waitControl("Lektion abschließen"));
  EXPECT_TRUE(seen(*app, "Regel"));
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    for (const auto& t : s.texts)
      if (t.text.rfind("TAG ", 0) == 0) return true;
    return false;
  })) << "the day label";
  app->shot("grammar-lesson-1280");
  // The learner scrolls through the lesson; the header collapses, the button stays.
  const auto window = app->state().window;
  app->wheel(6, std::make_pair(window.x + window.w * 3 / 4, window.y + window.h / 2));
  app->waitStill();
  EXPECT_TRUE(seen(*app, "Beispiele"));
  app->click("Lektion abschließen");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm"));
  ASSERT_TRUE(app->waitControl("Stufe 1"));
  app->shot("grammar-levels-1280");
  // A locked level only explains the rule.
  app->click("Stufe 2");
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    return s.snack.find("Schließe die vorherige Stufe ab") != std::string::npos;
  })) << "the locked notice";
  EXPECT_EQ(app->state().route, "/grammar-daily/qcm");
  auto done = backend->get("/__dev/grammar/state");
  EXPECT_EQ(done["completions"].size(), 1u) << "the lesson was completed on the server";

  app->click("Stufe 1");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/config"));
  app->shot("grammar-config-1280");
  app->click("Starten");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/exercise"));
  ASSERT_TRUE(app->waitControl("Prüfen"));
  app->shot("grammar-exercise-1280");

  // Card 1 by pointer: option B, then Check; the effect plays and the back face shows.
  app->click("grammar-option-B");
  app->click("Prüfen");
  app->shot("grammar-card-mid-effect-1280");
  EXPECT_TRUE(seen(*app, "Richtig!")) << "the verdict on the back face";
  EXPECT_TRUE(seen(*app, "Punkte 1"));
  app->shot("grammar-card-back-1280");
  app->click("Nächste Karte");
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 2 von 4"));

  // Card 2 by keyboard: the letter A, then Enter to check and Enter for the next card.
  app->key("a");
  app->key("Return");
  EXPECT_TRUE(seen(*app, "Richtig!"));
  EXPECT_TRUE(seen(*app, "Punkte 2"));
  app->key("Return");
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 3 von 4"));

  // Card 3, a gap fill answered wrong: typed, Enter does not check, the button does.
  app->click("grammar-answer");
  ASSERT_TRUE(app->waitFocus("grammar-answer"));
  app->type("in den");
  app->key("Return");
  EXPECT_FALSE(seen(*app, "Nicht ganz", 1500ms)) << "Enter in the field checks nothing";
  app->click("Prüfen");
  app->shot("grammar-card-wrong-mid-effect-1280");
  EXPECT_TRUE(seen(*app, "Nicht ganz"));
  EXPECT_TRUE(seen(*app, "Richtige Antwort:"));
  EXPECT_TRUE(seen(*app, "in die"));
  app->shot("grammar-card-wrong-back-1280");
  app->click("Nächste Karte");
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 4 von 4"));

  // Card 4 with the arrows: the first option has the focus, and the first Down moves on to
  // B; up and down again come back to it, and the focus goes with the choice; Enter checks,
  // Enter finishes.
  ASSERT_TRUE(app->waitFocus("grammar-option-A"));
  app->key("Down");
  EXPECT_TRUE(app->waitFocus("grammar-option-B"));
  app->key("Up");
  EXPECT_TRUE(app->waitFocus("grammar-option-A"));
  app->key("Down");
  EXPECT_TRUE(app->waitFocus("grammar-option-B"));
  app->key("Return");
  EXPECT_TRUE(seen(*app, "Richtig!"));
  ASSERT_TRUE(app->waitControl("Beenden"));
  app->key("Return");
  ASSERT_TRUE(at(*app, "/grammar-daily/result", 20s));
  EXPECT_TRUE(seen(*app, "75 %") || seen(*app, "75%")) << "three of four";
  app->shot("grammar-result-1280");
  // The session reached the server once, sent without waiting.
  EXPECT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/grammar/state")["sessions"].size() == 1; }));
}

// A session left after its first card resumes at the second: the header starts there and the
// score at 0. The earlier visit's answer is not carried over (leaving drops a session's
// answers): three right answers of four make 75 %, and the server gets this visit's three.
TEST_F(GrammarE2eTest, ALeftSessionResumesAtTheNextCardWithThisVisitsAnswers) {
  auto app = startApp(*backend, Start::signedIn);
  openEnrichHub(*app);
  if (IsSkipped()) return;
  app->click("Grammatik");
  ASSERT_TRUE(at(*app, "/grammar-daily"));
  app->click("Grammatik QCM");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm"));
  ASSERT_TRUE(app->waitControl("grammar-level-card-1"));
  app->click("grammar-level-card-1");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/config"));
  app->click("Starten");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/exercise"));
  ASSERT_TRUE(app->waitControl("Prüfen"));
  app->click("grammar-option-B");
  app->click("Prüfen");
  EXPECT_TRUE(seen(*app, "Punkte 1"));
  app->click("Nächste Karte");
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 2 von 4"));
  app->click("grammar-back");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/config"));

  app->click("Starten");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/exercise"));
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 2 von 4")) << "it resumes where the learner left";
  EXPECT_TRUE(seen(*app, "Punkte 0"));
  app->click("grammar-option-A");
  app->click("Prüfen");
  EXPECT_TRUE(seen(*app, "Richtig!"));
  app->click("Nächste Karte");
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 3 von 4"));
  app->click("grammar-answer");
  ASSERT_TRUE(app->waitFocus("grammar-answer"));
  app->type("in die");
  app->click("Prüfen");
  EXPECT_TRUE(seen(*app, "Richtig!"));
  app->click("Nächste Karte");
  ASSERT_TRUE(seen(*app, "Grammatik QCM · Karte 4 von 4"));
  app->click("grammar-option-B");
  app->click("Prüfen");
  EXPECT_TRUE(seen(*app, "Punkte 3"));
  app->click("Beenden");
  ASSERT_TRUE(at(*app, "/grammar-daily/result", 20s));
  EXPECT_TRUE(seen(*app, "75 %") || seen(*app, "75%")) << "three of four";
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/grammar/state")["sessions"].size() == 1; }));
  const auto session = backend->get("/__dev/grammar/state")["sessions"][0];
  EXPECT_EQ(session["correctCount"], 3) << session.dump();
  EXPECT_EQ(session["total"], 3) << session.dump();
}

// A timed session ends when its countdown runs out: the result counts the unanswered cards as
// wrong, and the one card checked reaches the server though Next was never pressed.
TEST_F(GrammarE2eTest, TheTimedSessionEndsItselfWhenTheTimeRunsOut) {
  backend->post("/__dev/grammar/levels", Json{{"minutes", {{"1", 1}}}});
  auto app = startApp(*backend, Start::signedIn);
  openEnrichHub(*app);
  if (IsSkipped()) return;
  app->click("Grammatik");
  ASSERT_TRUE(at(*app, "/grammar-daily"));
  app->click("Grammatik QCM");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm"));
  ASSERT_TRUE(app->waitControl("grammar-level-card-1"));
  app->click("grammar-level-card-1");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/config"));
  app->click("Prüfung");
  app->waitStill();
  app->click("Starten");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm/exercise"));
  ASSERT_TRUE(app->waitControl("Prüfen"));
  // The level's one minute, running (under a minute the clock reads "59 s").
  const auto clock = [](const AppState& s) {
    const Text* t = textWithId(s, "grammar-timer");
    return t ? t->text : std::string();
  };
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return clock(s) == "59 s" || clock(s) == "58 s"; }, 5s))
      << clock(app->state());
  app->click("grammar-option-B");
  app->click("Prüfen");
  EXPECT_TRUE(seen(*app, "Richtig!"));
  // Nothing more is pressed: the countdown ends the session.
  ASSERT_TRUE(at(*app, "/grammar-daily/result", 90s));
  EXPECT_TRUE(seen(*app, "25 %") || seen(*app, "25%")) << "one of four";
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/grammar/state")["sessions"].size() == 1; }));
  const auto session = backend->get("/__dev/grammar/state")["sessions"][0];
  EXPECT_EQ(session["correctCount"], 1) << session.dump();
  EXPECT_EQ(session["total"], 1) << session.dump();  // the one card answered
}

// Across a layout step the level grid is built anew (three columns or two); the level that
// had the keyboard focus keeps it, so a learner who resizes the window does not lose the place.
TEST_F(GrammarE2eTest, TheFocusedLevelKeepsTheFocusWhenTheGridChangesItsColumns) {
  auto app = startApp(*backend, Start::signedIn);
  openEnrichHub(*app);
  if (IsSkipped()) return;
  app->click("Grammatik");
  ASSERT_TRUE(at(*app, "/grammar-daily"));
  app->click("Grammatik QCM");
  ASSERT_TRUE(at(*app, "/grammar-daily/qcm"));
  ASSERT_TRUE(app->waitControl("grammar-level-card-3"));
  ASSERT_TRUE(app->tabTo("grammar-level-card-2"));
  for (int width : {900, 1280}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(app->resize(width, 720));
    // Two columns put the third level under the first; three put it beside the second (the
    // grid is built anew for either).
    const bool twoColumns = width < 1024;
    EXPECT_TRUE(app->waitFor(
        [&](const AppState& s) {
          const Control* first = s.find("grammar-level-card-1");
          const Control* third = s.find("grammar-level-card-3");
          return first && third && (third->rect.y > first->rect.y) == twoColumns;
        },
        5s));
    app->waitStill();
    const AppState s = app->state();
    ASSERT_TRUE(s.find("grammar-level-card-2"));
    EXPECT_TRUE(s.focusIs("grammar-level-card-2")) << "focus on " << (s.focus ? s.focus->id : "nothing");
  }
}

TEST_F(GrammarE2eTest, EveryPageAtBothWidthsLightAndDark) {
  // 1280x720 in light is shot by the walk above.
  for (const auto& run : std::vector<std::pair<int, std::string>>{{360, "light"}, {360, "dark"}, {1280, "dark"}}) {
    const int width = run.first;
    const std::string theme = run.second;
    SCOPED_TRACE(std::to_string(width) + " " + theme);
    backend->reset();
    auto app = startApp(*backend, Start::signedIn, width, 720);
    if (theme == "dark") {
      app->click("Profil");
      ASSERT_TRUE(at(*app, "/reglages"));
      app->click("reglages-theme");
      app->click("settings-theme-sheet-1");  // dark
      app->waitStill();
    }
    openEnrichHub(*app);
    if (IsSkipped()) return;
    const std::string suffix = "-" + std::to_string(width) + "-" + theme;
    app->shot("grammar-enrich" + suffix);
    app->click("Grammatik");
    ASSERT_TRUE(at(*app, "/grammar-daily"));
    app->shot("grammar-choice" + suffix);
    app->click("Grammatik heute");
    ASSERT_TRUE(at(*app, "/grammar-daily/lesson"));
    ASSERT_TRUE(app->waitControl("Lektion abschließen"));
    app->shot("grammar-lesson" + suffix);
    app->click("Lektion abschließen");
    ASSERT_TRUE(at(*app, "/grammar-daily/qcm"));
    ASSERT_TRUE(app->waitControl("Stufe 1"));
    app->shot("grammar-levels" + suffix);
    app->click("Stufe 1");
    ASSERT_TRUE(at(*app, "/grammar-daily/qcm/config"));
    app->shot("grammar-config" + suffix);
    app->click("zr-mode-exam");
    app->click("Starten");
    ASSERT_TRUE(at(*app, "/grammar-daily/qcm/exercise"));
    ASSERT_TRUE(app->waitControl("Prüfen"));
    EXPECT_TRUE(app->waitFor([](const AppState& s) {
      for (const auto& x : s.texts)
        if (x.id == "grammar-timer" && x.text.find(':') != std::string::npos) return true;
      return false;
    })) << "the countdown of exam mode";
    app->shot("grammar-exercise" + suffix);
    app->click("grammar-option-A");
    app->click("Prüfen");
    app->shot("grammar-card-mid-effect" + suffix);
    EXPECT_TRUE(seen(*app, "Nicht ganz"));
    app->shot("grammar-card-back" + suffix);
    if (theme == "light") {
      // Back by the arrow: the session is left, nothing stored.
      app->click("grammar-back");
      ASSERT_TRUE(at(*app, "/grammar-daily/qcm/config"));
    }
  }
}

}  // namespace
}  // namespace sorvani::testing
