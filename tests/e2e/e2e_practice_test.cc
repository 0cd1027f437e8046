// The practice modules through real input, from the practice hub as a learner goes:
// Sprachbausteine gaps chosen with the pointer and with the keyboard, checked, saved, the
// result's tabs, and the stored correction opened again from the part's history. Each at
// 1280x720 and at the narrowest width.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using Size = WindowSize;

class PracticeE2eTest : public SignedInWalk {
 protected:
  // No page on the way widened the window.
  void narrowAgain() {
    EXPECT_EQ(app->state().window.w, GetParam().width) << "a page widened the window";
    app->waitStill(5s, 300ms);
  }
  std::string tag(const std::string& what) const { return what + "_" + GetParam().name; }

  // Practice hub → the module's card → its hub.
  void openModule(const std::string& card, const std::string& route) {
    app->click("Üben");
    ASSERT_TRUE(app->waitRoute("/ueben"));
    app->click(card);
    ASSERT_TRUE(app->waitRoute(route, 20s));
    app->waitStill(5s, 300ms);
    app->shot(tag(route.substr(1) + "_hub"));
  }
  // The module hub's part card → its configuration → the exercise (timed is preselected).
  void startPart(const std::string& partTitle, const std::string& exercisePrefix) {
    // The hub's cards read "Teil N : <title>".
    std::optional<Control> card;
    const bool found = app->waitFor(
        [&](const AppState& s) {
          for (const auto& c : s.controls)
            if (c.name.rfind(partTitle + " :", 0) == 0 || c.name == partTitle) {
              card = c;
              return true;
            }
          return false;
        },
        20s);
    if (!found) {
      std::string seen;
      for (const auto& c : app->state().controls) seen += "[" + c.id + "|" + c.name + "] ";
      FAIL() << "no card " << partTitle << " among " << seen;
    }
    app->click(*card);
    ASSERT_TRUE(app->waitControl("Übung starten", 20s));
    app->waitStill(5s, 300ms);
    const AppState config = app->state();
    const Control* exam = config.find("zr-mode-exam");
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->active.value_or(true), true) << "timed is preselected";
    app->shot(tag(exercisePrefix.substr(1, exercisePrefix.find('/', 1) - 1) + "_config"));
    app->click("Übung starten");
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return routeStarts(s, exercisePrefix); }, 20s));
  }
};

TEST_P(PracticeE2eTest, SprachbausteineChosenCheckedSavedAndReopenedFromHistory) {
  openModule("ueben-card-sprachbausteine", "/sprachbausteine");
  if (HasFatalFailure()) return;
  startPart("Teil 1", "/sprachbausteine/exercise");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->waitControl("gap-1", 20s));
  app->waitStill(5s, 300ms);
  // The hub, the part's page and the exercise asked for the content: it came once.
  EXPECT_EQ(backend->requests("/api/sprachbausteine/exercise").size(), 1u);
  narrowAgain();
  if (HasFatalFailure()) return;
  // The pointer: the drop-down opens, a choice is clicked.
  app->click("gap-1");
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.area == "popup") return true;
        return false;
      },
      5s))
      << "the choices did not open";
  app->shot(tag("sprachbausteine_choices"));
  std::optional<Control> choice;
  for (const auto& c : app->state().controls)
    if (c.area == "popup" && c.id.rfind("gap-1-choice-", 0) == 0 && !choice) choice = c;
  ASSERT_TRUE(choice);
  const std::string chosen = choice->id.substr(std::string("gap-1-choice-").size());
  app->clickAt(choice->rect.cx(), choice->rect.cy());
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.area == "popup") return false;
        return true;
      },
      5s));
  // The keyboard: Tab to the next gap, Return opens it, Down and Return choose.
  ASSERT_TRUE(app->tabTo("gap-2"));
  ASSERT_TRUE(app->waitFocus("gap-2"));
  app->key("Return");
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.area == "popup") return true;
        return false;
      },
      5s));
  app->key("Down");
  app->key("Return");
  app->waitStill(3s, 200ms);
  EXPECT_TRUE(app->waitFor(
      [](const AppState& s) {
        const Control* gap = s.find("gap-2");
        return gap && gap->name.find("Wählen") == std::string::npos;
      },
      5s))
      << "the keyboard chose nothing in gap 2";
  app->shot(tag("sprachbausteine_chosen"));

  // Checked: the gaps show their verdicts; saved: the result.
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
  app->waitStill(3s, 200ms);
  app->shot(tag("sprachbausteine_review"));
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/sprachbausteine/result"); }, 20s));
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
  EXPECT_TRUE(std::regex_match(fresh.counts, std::regex(R"(^[0-2] richtige Antworten von 6$)"))) << fresh.counts;
  EXPECT_FALSE(fresh.percent.empty());
  app->shot(tag("sprachbausteine_result"));
  // The tabs, each by a click.
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Ihre Antwort: Keine Antwort"); }, 5s));
  app->waitStill(3s, 200ms);
  const std::vector<std::string> correction = correctionLines(app->state());
  ASSERT_FALSE(correction.empty());
  EXPECT_EQ(correction.front(), "Ihre Antwort: " + choice->name) << "gap 1 was answered with " << chosen;
  app->shot(tag("sprachbausteine_result_correction"));
  app->click("practice-result-tab-progress");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return correctionLines(s).empty(); }, 5s));
  app->shot(tag("sprachbausteine_result_progress"));
  app->click("practice-result-tab-verdict");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return shownScore(s) == fresh; }, 5s));

  // Back to the part's page, whose history opens the stored correction.
  app->click("practice-result-leave");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/sprachbausteine/config"); }, 10s));
  ASSERT_TRUE(app->waitControl("zr-attempt-tile", 20s));
  app->waitStill(5s, 300ms);
  app->shot(tag("sprachbausteine_history"));
  app->click("zr-attempt-tile");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/sprachbausteine/result"); }, 20s));
  if (!app->waitFor([&](const AppState& s) { return shownScore(s) == fresh; }, 20s)) {
    EXPECT_EQ(shownScore(app->state()), fresh) << "the stored result shows another score";
  }
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Ihre Antwort: Keine Antwort"); }, 5s));
  app->waitStill(3s, 200ms);
  EXPECT_EQ(correctionLines(app->state()), correction) << "the stored correction differs";
}

// A text of 45 gaps, checked unanswered and saved: the correction shows a page of rows, and
// the learner's click on "more" adds the next page below them.
TEST_P(PracticeE2eTest, ACorrectionOfManyGapsShowsAPageAndMoreAddsTheNext) {
  constexpr int kGaps = 45;
  nlohmann::json gaps = nlohmann::json::array();
  std::string body = "Liebe Frau Sommerfeld,";
  for (int i = 1; i <= kGaps; ++i) {
    const std::string id = std::to_string(i);
    gaps.push_back({{"id", id},
                    {"options", {{{"id", "a"}, {"content", "an"}}, {{"id", "b"}, {"content", "auf"}}}},
                    {"correctOptionId", "a"},
                    {"correctWordId", ""}});
    body += " Satz -" + id + "- weiter.";
  }
  nlohmann::json teil = {{"contentRevision", "sb-many-r1"},
                         {"label", "Teil 1"},
                         {"instruction", "Welche Lösung passt?"},
                         {"imageUrl", ""},
                         {"durationMinutes", 0},
                         {"body", body},
                         {"gaps", gaps},
                         {"wordBank", nlohmann::json::array()}};
  nlohmann::json teil2 = teil;
  teil2["label"] = "Teil 2";
  backend->fault(
      {{"path", "/api/sprachbausteine/exercise"},
       {"status", 200},
       {"body",
        {{"contentRevision", "sb-many"}, {"issuedAt", "2026-11-02T08:00:00Z"}, {"teil1", teil}, {"teil2", teil2}}}});
  openModule("ueben-card-sprachbausteine", "/sprachbausteine");
  if (HasFatalFailure()) return;
  startPart("Teil 1", "/sprachbausteine/exercise");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->waitControl("gap-1", 20s));
  app->waitStill(5s, 300ms);
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
  app->waitStill(3s, 200ms);
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitControl("practice-result-tab-correction", 20s));
  app->waitStill(5s, 300ms);
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(app->waitControl("correction-rows-more", 10s));
  app->waitStill(3s, 200ms);
  // Each unanswered row shows the learner's answer and the expected one.
  const std::size_t first = correctionLines(app->state()).size();
  EXPECT_GT(first, 0u);
  ASSERT_TRUE(app->scrollIntoView("correction-rows-more"));
  app->waitStill();
  app->click("correction-rows-more");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return correctionLines(s).size() >= 2 * first; }, 20s))
      << correctionLines(app->state()).size() << " answer lines after more, " << first << " before";
  EXPECT_NE(app->state().find("correction-rows-more"), nullptr) << "45 gaps are more than two pages";
}

auto sizeName = [](const ::testing::TestParamInfo<Size>& i) { return std::string(i.param.name); };
INSTANTIATE_TEST_SUITE_P(Sizes, PracticeE2eTest, ::testing::ValuesIn(kWindowSizes), sizeName);

}  // namespace
}  // namespace sorvani::testing
