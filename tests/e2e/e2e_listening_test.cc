// Listening through real input, as a learner goes: practice hub → listening → part 1 → timed
// (preselected) → the 3-2-1 preparation → the recording granted, downloaded and played to its
// end → answers with the pointer → the check and its review → the save → the result's tabs →
// back to the part's history, whose row opens the stored result with the same score. At
// 1280x720 and at the narrowest width. SORVANI_SHOTS=<dir> keeps screenshots of each page.

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using Size = WindowSize;

std::string textOf(const AppState& s, const std::string& id) {
  const Text* t = textWithId(s, id);
  return t ? t->text : "";
}

int textCount(const AppState& s, const std::string& text) {
  int n = 0;
  for (const auto& t : s.texts)
    if (t.area == "page" && t.text == text) ++n;
  return n;
}

std::string controlName(const AppState& s, const std::string& id) {
  for (const auto& c : s.controls)
    if (c.id == id) return c.name;
  return "";
}

std::string seenControls(const AppState& s) {
  std::string seen;
  for (const auto& c : s.controls) seen += "[" + c.id + "|" + c.name + "] ";
  return seen;
}

int distance(Screenshot::Pixel a, Screenshot::Pixel b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class ListeningE2eTest : public SignedInWalk {
 protected:
  std::string tag(const std::string& what) const { return "listening_" + what + "_" + GetParam().name; }

  // One answer chip clicked; waits until the page shows it chosen: the chip fills in the
  // accent colour, unlike the other chip of its question. The page marks the answer on the
  // chip it has (the focus stays on it), never on a body drawn anew.
  void choose(const std::string& question, const std::string& option, const std::string& other) {
    const std::string id = "listening-answer-" + question + "-" + option;
    const std::string otherId = "listening-answer-" + question + "-" + other;
    auto before = app->waitControl(id, 10s);
    ASSERT_TRUE(before) << seenControls(app->state());
    app->click(id);
    ASSERT_TRUE(app->waitFor(
        [&](const AppState& s) {
          const Control* c = s.find(id);
          const Control* o = s.find(otherId);
          if (!c || !o || !c->onScreen() || !o->onScreen()) return false;
          const Screenshot shot = app->screenshot();
          return distance(shot.dominant(c->visible), shot.dominant(o->visible)) > 60;
        },
        10s))
        << id << " was never drawn as chosen";
    app->waitStill(3s, 200ms);
    auto chip = app->waitControl(id);
    auto otherChip = app->waitControl(otherId);
    ASSERT_TRUE(chip && otherChip);
    EXPECT_EQ(chip->ref, before->ref) << id << " was drawn anew instead of marked in place";
    const AppState now = app->state();
    EXPECT_TRUE(now.focus && now.focus->id == id)
        << "the focus left " << id << " for " << (now.focus ? now.focus->id : std::string("nothing"));
    // Scrolled into view by the click; the other chip sits on the same row.
    const Screenshot shot = app->screenshot();
    EXPECT_GT(distance(shot.dominant(chip->visible), shot.dominant(otherChip->visible)), 60)
        << id << " looks like the chip not chosen";
  }
};

TEST_P(ListeningE2eTest, APartHeardToItsEndAnsweredCheckedSavedAndReopenedFromTheHistory) {
  // Practice hub → listening hub → part 1's configuration.
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  app->click("ueben-card-hoeren");
  ASSERT_TRUE(app->waitRoute("/listening", 20s));
  ASSERT_TRUE(runStep(*app, waitText("Hören")));
  std::optional<Control> card;
  ASSERT_TRUE(app->waitFor(
      [&](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.area == "page" && c.name == "Teil 1" && c.id.rfind("zr-module-", 0) == 0) {
            card = c;
            return true;
          }
        return false;
      },
      20s))
      << seenControls(app->state());
  app->waitStill(5s, 300ms);
  app->shot(tag("hub"));
  app->click(*card);
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/config"); }, 20s));
  ASSERT_TRUE(app->waitControl("Übung starten", 20s));
  ASSERT_TRUE(runStep(*app, waitText("Keine Versuche aufgezeichnet")));
  app->waitStill(5s, 300ms);
  {
    const AppState config = app->state();
    const Control* exam = config.find("zr-mode-exam");
    ASSERT_TRUE(exam);
    EXPECT_TRUE(exam->active.value_or(false)) << "timed is preselected";
  }
  app->shot(tag("config"));

  // The preparation: the count runs before the questions, while the recording is fetched.
  app->click("Übung starten");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/exercise"); }, 20s));
  EXPECT_NE(app->state().route.find("timed=true"), std::string::npos) << app->state().route;
  ASSERT_TRUE(runStep(*app, waitText("Machen Sie sich bereit — die Aufnahme startet gleich.")));
  EXPECT_FALSE(app->state().find("listening-answer-q1-+")) << "questions shown during the count";
  app->shot(tag("countdown"));

  // Played by itself in the timed mode: the position runs, the pause is refused, the clock runs.
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        const Control* play = s.find("listening-play-button");
        return play && play->name == "Wiedergabe" && textOf(s, "listening-audio-position") != "00:00";
      },
      30s))
      << "the recording never played; " << seenControls(app->state());
  {
    const AppState playing = app->state();
    const Control* play = playing.find("listening-play-button");
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->sensitive) << "a timed recording cannot be paused";
    EXPECT_EQ(textOf(playing, "listening-exam-clock").rfind("1", 0), 0u) << textOf(playing, "listening-exam-clock");
    EXPECT_TRUE(playing.findText("Prüfungsmodus: begrenzte Wiedergaben, keine Pause und kein Zurückspulen."));
    // The recording's own length (10.6 s), not a guess.
    EXPECT_EQ(textOf(playing, "listening-audio-duration"), "00:10");
  }
  app->shot(tag("exercise_playing"));
  // To its end (about ten seconds): paused again, one play used of two.
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        return controlName(s, "listening-play-button") == "Pausiert" &&
               textOf(s, "listening-plays-label") == "Abspielen — nur einmal hören";
      },
      60s))
      << "the recording never ended; plays label: " << textOf(app->state(), "listening-plays-label");
  {
    const auto state = backend->get("/__dev/listening/state");
    EXPECT_EQ(state["plays"].size(), 1u) << state.dump();
    for (const auto& [who, used] : state["plays"].items()) EXPECT_EQ(used, 1) << who;
    EXPECT_EQ(state["downloads"].value("mt1-teil1.ogg", 0), 1) << state.dump();
  }

  // Answers with the pointer: two right, the second wrong (its key is "falsch").
  choose("q1", "+", "-");
  if (HasFatalFailure()) return;
  choose("q2", "+", "-");
  if (HasFatalFailure()) return;
  choose("q3", "+", "-");
  if (HasFatalFailure()) return;
  app->shot(tag("exercise_answered"));

  // The check: the chips give way to the review, and the action becomes the save.
  ASSERT_TRUE(runStep(*app, "Antworten prüfen"));
  ASSERT_TRUE(app->waitControl("Antworten speichern", 20s)) << seenControls(app->state());
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return textCount(s, "Richtig (+)") == 2; }, 10s));
  {
    const AppState review = app->state();
    EXPECT_EQ(textCount(review, "Richtig (+) Falsch (–)"), 1) << "the wrong answer and its key";
    EXPECT_FALSE(review.find("listening-answer-q1-+")) << "answers can still be changed";
    EXPECT_FALSE(review.find("listening-audio-card"));
  }
  EXPECT_EQ(backend->requests("/api/listening/submit").size(), 1u);
  app->waitStill(3s, 200ms);
  app->shot(tag("review"));

  // The save: the result page's verdict.
  ASSERT_TRUE(runStep(*app, "Antworten speichern"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/result"); }, 20s))
      << app->state().route;
  ASSERT_TRUE(runStep(*app, waitText("2 richtige Antworten von 3")));
  // The fact cards are laid out for the width once the page has it.
  EXPECT_TRUE(app->waitFor(
      [](const AppState& s) {
        return s.findText("67 %") && s.findText("Dieser Teil ist erreicht") && s.findText("7 Punkte über der Schwelle");
      },
      10s));
  app->waitStill(3s, 200ms);
  app->shot(tag("result"));
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(runStep(*app, waitText("2. Der Bus fährt heute später ab.")));
  EXPECT_EQ(textCount(app->state(), "Richtig (+) Falsch (–)"), 1);
  app->waitStill(3s, 200ms);
  app->shot(tag("result_correction"));
  app->click("practice-result-tab-progress");
  ASSERT_TRUE(runStep(*app, waitText("Ihre Versuche")));
  app->waitStill(3s, 200ms);
  app->shot(tag("result_progress"));

  // Back to the part's history: its row opens the stored result, with the same score.
  app->click("practice-result-leave");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/config"); }, 20s))
      << app->state().route;
  auto row = app->waitControl("zr-attempt-tile", 20s);
  ASSERT_TRUE(row) << seenControls(app->state());
  EXPECT_NE(row->name.find("67%"), std::string::npos) << row->name;
  EXPECT_EQ(app->state().findAll("zr-attempt-tile").size(), 1u);
  app->waitStill(3s, 200ms);
  app->shot(tag("history"));
  app->click("zr-attempt-tile");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/result"); }, 20s))
      << app->state().route;
  ASSERT_TRUE(runStep(*app, waitText("2 richtige Antworten von 3")));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.findText("67 %") != nullptr; }, 10s));
  app->click("practice-result-tab-correction");
  ASSERT_TRUE(runStep(*app, waitText("2. Der Bus fährt heute später ab.")));
  EXPECT_EQ(textCount(app->state(), "Richtig (+)"), 2);
  EXPECT_EQ(textCount(app->state(), "Richtig (+) Falsch (–)"), 1);
  app->shot(tag("stored_result"));
  // Opening it stored nothing more.
  EXPECT_EQ(backend->requests("/api/listening/submit").size(), 1u);
}

// A history grown to thousands (the back end repeats the saved attempt): the part's page
// shows a page of rows, and the learner's click on "more" adds the next page below them.
TEST_P(ListeningE2eTest, AGrownHistoryShowsAPageAndMoreAddsTheNext) {
  backend->fault({{"path", "/api/listening/sessions"}, {"grow", 3'500'000}});
  for (const char* step :
       {"Üben", "ueben-card-hoeren", "Teil 1", "Übung starten", "Antworten prüfen", "Antworten speichern"})
    ASSERT_TRUE(runStep(*app, step)) << step << " on " << app->state().route;
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/result"); }, 30s))
      << app->state().route;
  ASSERT_TRUE(runStep(*app, "practice-result-leave"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/config"); }, 20s))
      << app->state().route;
  ASSERT_TRUE(app->waitControl("zr-history-more", 60s)) << seenControls(app->state());
  app->waitStill();
  const std::size_t first = app->state().findAll("zr-attempt-tile").size();
  ASSERT_GT(first, 0u);
  ASSERT_TRUE(app->scrollIntoView("zr-history-more"));
  app->waitStill();
  app->click("zr-history-more");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return s.findAll("zr-attempt-tile").size() >= 2 * first; }, 20s))
      << app->state().findAll("zr-attempt-tile").size() << " rows after more, " << first << " before";
  EXPECT_NE(app->state().find("zr-history-more"), nullptr) << "the grown history has more than two pages";
}

// A hub of 150 parts builds its cards as they come near the screen: the learner wheels down to
// the last card and its click opens that part, not one built earlier in its place.
TEST_P(ListeningE2eTest, TheLastCardOfALongHubIsWheeledToAndOpensItsOwnPart) {
  constexpr int kParts = 150;
  nlohmann::json parts = nlohmann::json::array();
  for (int i = 1; i <= kParts; ++i)
    parts.push_back({{"id", std::to_string(i)},
                     {"title", "Durchsage " + std::to_string(i)},
                     {"subtitle", ""},
                     {"prompt", ""},
                     {"imagePath", ""},
                     {"progress", 0},
                     {"part", 1 + (i - 1) % 4},
                     {"durationMinutes", 10},
                     {"playsAllowed", 2}});
  backend->fault({{"path", "/api/listening/teils"}, {"status", 200}, {"body", parts}});
  ASSERT_TRUE(runStep(*app, "Üben"));
  ASSERT_TRUE(runStep(*app, "ueben-card-hoeren"));
  ASSERT_TRUE(app->waitRoute("/listening", 20s));
  // The cards read "Teil N : <title>".
  auto card = [](const AppState& s, int n) -> const Control* {
    const std::string title = ": Durchsage " + std::to_string(n);
    for (const auto& c : s.controls)
      if (c.area == "page" && (c.id == "zr-module-card" || c.id == "zr-module-list-tile") &&
          c.name.size() > title.size() && c.name.compare(c.name.size() - title.size(), title.size(), title) == 0)
        return &c;
    return nullptr;
  };
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return card(s, 1) != nullptr; }, 20s))
      << seenControls(app->state());
  app->waitStill(5s, 300ms);
  const AppState hub = app->state();
  ASSERT_EQ(card(hub, kParts), nullptr) << "every card was built before it came near the screen";
  ASSERT_TRUE(card(hub, 1)->scroller);
  const std::pair<int, int> at{card(hub, 1)->scroller->cx(), card(hub, 1)->scroller->cy()};
  auto whole = [&](const AppState& s) {
    const Control* c = card(s, kParts);
    return c && c->onScreen() && c->visible.h >= c->rect.h;
  };
  for (int round = 0; round < 100 && !whole(app->state()); ++round) {
    app->wheel(10, at);
    app->waitStill(2s, 100ms);
  }
  const AppState end = app->state();
  ASSERT_TRUE(whole(end)) << "the wheel never brought the last card on screen";
  app->click(*card(end, kParts));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/config"); }, 20s))
      << app->state().route;
  EXPECT_NE(app->state().route.find("type=" + std::to_string(kParts)), std::string::npos) << app->state().route;
}

auto sizeName = [](const ::testing::TestParamInfo<Size>& i) { return std::string(i.param.name); };
INSTANTIATE_TEST_SUITE_P(Sizes, ListeningE2eTest, ::testing::ValuesIn(kWindowSizes), sizeName);

}  // namespace
}  // namespace sorvani::testing
