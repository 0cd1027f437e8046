// A screen reader attached through a walk over the app's main pages: it reads the whole
// accessible tree (names, roles, states, children) over and over while real input moves from
// page to page, so it also asks about pages that are going away. The app must answer every
// read without a GLib, GTK or ATK complaint (RealApp fails the test on one when it stops).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Sizes, AccessibilityE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const auto& info) { return std::string(info.param.width == 1280 ? "wide" : "narrow"); });

}  // namespace
}  // namespace sorvani::testing
