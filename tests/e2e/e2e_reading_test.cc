// A reading part through real input, from the practice hub as a learner goes: the part that
// matches texts to headings, one pair matched text first and one heading first, checked,
// saved, the result, and the same result opened again from the part's history. At 1280x720
// (both panes side by side) and at the narrowest width (the panes behind two tabs).
// SORVANI_SHOTS=<dir> keeps screenshots of the hub, the exercise, the review and the result.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using Size = WindowSize;

class ReadingE2eTest : public SignedInWalk {
 protected:
  // No page on the way widened the window.
  void narrowAgain() {
    EXPECT_EQ(app->state().window.w, GetParam().width) << "a page widened the window";
    app->waitStill(5s, 300ms);
  }
  std::string tag(const std::string& what) const { return "reading_" + what + "_" + GetParam().name; }
  bool narrow() const { return GetParam().width < 1024; }

  // Narrow: the pane holding `card` is behind a tab; the tab is clicked when it is not shown.
  void showPaneOf(const std::string& card, const char* tab) {
    if (!narrow()) return;
    if (app->state().find(card)) return;
    app->click(tab);
    ASSERT_TRUE(app->waitControl(card, 5s)) << card << " after the tab " << tab;
    app->waitStill(3s, 200ms);
  }
  void tapText(const std::string& id) {
    showPaneOf("card-" + id, "reading-tab-source");
    if (HasFatalFailure()) return;
    app->click("card-" + id);
  }
  void tapHeading(const std::string& id) {
    showPaneOf("card-" + id, "reading-tab-answers");
    if (HasFatalFailure()) return;
    app->click("card-" + id);
  }
  // The pair shows on both sides: "Auswahl: A" under the text, "Zugeordnet zu: 1" under the heading.
  void expectMatched(const std::string& text, const std::string& heading) {
    showPaneOf("card-" + text, "reading-tab-source");
    EXPECT_TRUE(app->waitFor([&](const AppState& s) { return showsText(s, "Auswahl: " + heading); }, 5s))
        << "text " << text << " shows no choice " << heading;
    showPaneOf("card-" + heading, "reading-tab-answers");
    EXPECT_TRUE(app->waitFor([&](const AppState& s) { return showsText(s, "Zugeordnet zu: " + text); }, 5s))
        << "heading " << heading << " shows no link to " << text;
  }
};

TEST_P(ReadingE2eTest, MatchBothWaysCheckSaveAndReopenFromHistory) {
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  app->click("ueben-card-lesen");
  ASSERT_TRUE(app->waitRoute("/reading", 20s));
  app->waitStill(5s, 300ms);
  // The part that matches texts to headings is the first: its card reads "Teil 1", with the
  // part's title after " :" when it has one.
  std::optional<Control> part;
  const bool found = app->waitFor(
      [&](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.name == "Teil 1" || c.name.rfind("Teil 1 :", 0) == 0) {
            part = c;
            return true;
          }
        return false;
      },
      20s);
  if (!found) {
    std::string seen;
    for (const auto& c : app->state().controls) seen += "[" + c.id + "|" + c.name + "] ";
    FAIL() << "no card for the first part on the reading hub among " << seen;
  }
  app->shot(tag("hub"));
  app->click(*part);
  ASSERT_TRUE(app->waitControl("Übung starten", 20s));
  app->waitStill(5s, 300ms);
  app->shot(tag("config"));
  app->click("Übung starten");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/exercise"); }, 20s));
  ASSERT_TRUE(app->waitControl("card-1", 20s));
  app->waitStill(5s, 300ms);
  // The hub, the part's page and the exercise asked for the content: it came once.
  EXPECT_EQ(backend->requests("/api/reading/exercise").size(), 1u);
  narrowAgain();
  if (HasFatalFailure()) return;
  if (narrow()) {
    ASSERT_TRUE(app->state().find("reading-tab-answers")) << "the narrow layout shows no tabs";
    EXPECT_FALSE(app->state().find("card-A")) << "the headings show beside the texts at the narrowest width";
  } else {
    EXPECT_TRUE(app->state().find("card-A")) << "the headings are not beside the texts";
  }
  app->shot(tag("exercise"));

  // Text first, then its heading.
  tapText("1");
  if (HasFatalFailure()) return;
  tapHeading("A");
  if (HasFatalFailure()) return;
  expectMatched("1", "A");
  // Heading first, then its text.
  tapHeading("B");
  if (HasFatalFailure()) return;
  tapText("2");
  if (HasFatalFailure()) return;
  expectMatched("2", "B");
  app->shot(tag("matched"));

  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
  if (narrow()) app->click("reading-tab-source");
  // In review the texts are no longer pressable: their cards lose the button.
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return !s.find("card-1"); }, 5s));
  app->shot(tag("review"));
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/result"); }, 20s));
  ASSERT_TRUE(app->waitControl("practice-result-tab-correction", 20s));
  app->waitStill(5s, 300ms);
  EXPECT_TRUE(app->waitFor(
      [](const AppState& s) {
        const ShownScore shown = shownScore(s);
        return !shown.counts.empty() && !shown.percent.empty();
      },
      10s))
      << "the result shows no score";
  const ShownScore fresh = shownScore(app->state());
  EXPECT_EQ(fresh.counts, "2 richtige Antworten von 5");
  EXPECT_EQ(fresh.percent, "40 %");
  app->shot(tag("result"));
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Ihre Antwort: Keine Antwort"); }, 5s));
  app->waitStill(3s, 200ms);
  const std::vector<std::string> correction = correctionLines(app->state());
  const std::vector<std::string> firstTwo(correction.begin(),
                                          correction.begin() + std::min<std::size_t>(2, correction.size()));
  EXPECT_EQ(firstTwo, (std::vector<std::string>{"Ihre Antwort: Längere Öffnungszeiten am Wochenende",
                                                "Ihre Antwort: Busse nehmen einen anderen Weg"}));
  app->shot(tag("result_correction"));

  // Back to the part's page, whose history holds the attempt.
  app->click("practice-result-leave");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/config"); }, 10s));
  ASSERT_TRUE(app->waitControl("zr-attempt-tile", 20s));
  app->waitStill(5s, 300ms);
  app->shot(tag("history"));
  app->click("zr-attempt-tile");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/result"); }, 20s));
  if (!app->waitFor([&](const AppState& s) { return shownScore(s) == fresh; }, 20s)) {
    EXPECT_EQ(shownScore(app->state()), fresh) << "the stored result shows another score";
  }
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Ihre Antwort: Keine Antwort"); }, 5s));
  app->waitStill(3s, 200ms);
  EXPECT_EQ(correctionLines(app->state()), correction) << "the stored correction differs";
}

// A save the server refuses: the page stays in the review with the error, the console has
// the failure as a warning, and a second press saves.
class ReadingSaveFailureE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }
  static inline DevBackend* backend = nullptr;
};

TEST_F(ReadingSaveFailureE2eTest, ARefusedSaveIsLoggedAndMayBeSavedAgain) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(startReadingPartOne(*app)) << "on " << app->state().route;
  app->click("card-1");
  app->click("card-A");
  app->waitStill(3s, 200ms);
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));

  backend->fault({{"path", "/api/reading/submit"}, {"status", 500}, {"times", 1}});
  app->click("Speichern und beenden");
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return app->log().find("Lesen submit failed: ") != std::string::npos; }, 20s))
      << app->log();
  const std::string log = app->log();
  const auto line = log.rfind('\n', log.find("Lesen submit failed: "));
  const std::string from = log.substr(line == std::string::npos ? 0 : line + 1);
  EXPECT_LT(from.find("Sorvani-WARNING"), from.find("reading: Lesen submit failed: ")) << from;
  EXPECT_TRUE(routeStarts(app->state(), "/reading/exercise")) << app->state().route;

  ASSERT_TRUE(app->waitControl("Speichern und beenden", 10s));
  app->waitStill(3s, 200ms);
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/result"); }, 20s));
  EXPECT_EQ(backend->requests("/api/reading/submit").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadingE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const ::testing::TestParamInfo<Size>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvani::testing
