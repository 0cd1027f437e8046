// The writing part through real input, as a learner goes: practice hub → writing → part 1 →
// preparation (a point dragged to a new place, one moved with the keys) → exercise; a short
// text typed and handed in; the server's correction opened from its notice, its corrected text
// copied to the clipboard, and the correction opened again from the part's history. With the
// push channel at 1280x720 and at the narrowest width; with the push channel turned away once,
// where the app finds the correction by polling. SORVANI_SHOTS=<dir> keeps screenshots of the
// pages on the way.

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using Size = WindowSize;

constexpr const char* kText =
    "Liebe Ilka, vielen Dank für die Einladung. Ich komme gern und bringe einen Salat mit. Viele Grüße";
// The notice of a pushed correction ends with this line.
constexpr const char* kTapToView = "Tippen Sie, um die vollständige Korrektur anzuzeigen.";

std::string controlsOf(const AppState& s) {
  std::string seen;
  for (const auto& c : s.controls) seen += "[" + c.id + "|" + c.name + "] ";
  return seen;
}

// The history's tile of a corrected attempt: its name starts with the feedback and the score.
const Control* correctedTile(const AppState& s, const std::string& feedback, int score) {
  const std::string head = feedback + ", " + std::to_string(score) + "%";
  for (const auto* c : s.findAll("zr-attempt-tile"))
    if (c->name.rfind(head, 0) == 0) return c;
  return nullptr;
}

class WritingWalk {
 public:
  WritingWalk(RealApp& app, DevBackend& backend, std::string size) : app_(app), backend_(backend), size_(size) {}

  void shot(const std::string& what) { app_.shot("writing_" + what + "_" + size_); }

  // Signed-in home → the part's exercise, through its preparation.
  void openExercise() {
    for (const std::string step : {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail"})
      ASSERT_TRUE(runStep(app_, step)) << "on " << app_.state().route << ": " << controlsOf(app_.state());
    ASSERT_TRUE(app_.waitRoute("/writing/config?type=1", 20s));
    app_.waitStill(5s, 300ms);
    shot("config");
    ASSERT_TRUE(runStep(app_, "Übung starten"));
    ASSERT_TRUE(app_.waitRoute("/writing/prep?timed=true&type=1", 20s));
    // The task has loaded once its points to prepare are listed.
    ASSERT_TRUE(app_.waitControl("prep-handle-0", 20s));
    app_.waitStill(5s, 300ms);
    shot("prep");
    reorderAPoint();
    if (::testing::Test::HasFatalFailure()) return;
    movePointsWithTheKeys();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(runStep(app_, "Weiter"));
    ASSERT_TRUE(app_.waitRoute("/writing/exercise?timed=true&type=1", 20s));
    ASSERT_TRUE(app_.waitFor([](const AppState& st) { return st.findText("Einladung"); }, 20s));
    app_.waitStill(5s, 300ms);
    shot("exercise");
    // The app stays on the page while its clock runs down.
    ASSERT_TRUE(app_.waitFor(
        [](const AppState& s) {
          const Text* clock = textWithId(s, "writing-timer");
          return clock && clock->text.size() == 5 && clock->text <= "29:50";
        },
        30s))
        << "the clock did not run; on " << app_.state().route;
    ASSERT_EQ(app_.state().route, "/writing/exercise?timed=true&type=1");
  }

  // The narrow layout shows the task and the answer one at a time: the answer.
  // The switch between them shows which half is open.
  void showAnswer() {
    if (!app_.state().find("Ihr Text")) return;
    app_.click("Ihr Text");
    app_.waitStill(5s, 300ms);
    const AppState s = app_.state();
    const Control* task = s.find("Aufgabe");
    const Control* answer = s.find("Ihr Text");
    ASSERT_TRUE(task && answer);
    EXPECT_TRUE(answer->active.value_or(false));
    // Away from both, so that neither is drawn as hovered.
    app_.moveTo(s.window.x + s.window.w / 2, s.window.y + s.window.h - 8);
    // The theme's own checked button is barely darker (about 1.17); the open half stands out.
    double contrast = 1;
    EXPECT_TRUE(app_.waitFor(
        [&](const AppState&) {
          const Screenshot shot = app_.screenshot();
          contrast = contrastRatio(shot.dominant(answer->rect), shot.dominant(task->rect));
          return contrast >= 1.3;
        },
        5s))
        << "the open half looks like the other (contrast " << contrast << ")";
  }

  // From the answer, Tab goes on to the hand-in button and comes round to the answer again.
  void tabComesRound() {
    showAnswer();
    app_.click("writing-text");
    ASSERT_TRUE(app_.waitFocus("writing-text"));
    EXPECT_TRUE(app_.tabTo("writing-submit", 40)) << "Tab never reached the hand-in button";
    EXPECT_TRUE(app_.tabTo("writing-text", 40)) << "Tab never came round to the answer";
    EXPECT_EQ(app_.state().route, "/writing/exercise?timed=true&type=1");
  }

  // On the exercise: the text typed into the answer and handed in; back on the part's
  // configuration once the server has it. The attempt's id as the server stored it.
  std::string handIn() {
    showAnswer();
    app_.click("writing-text");
    EXPECT_TRUE(app_.waitFocus("writing-text"));
    app_.type(kText);
    shot("typed");
    app_.click("writing-submit");
    EXPECT_TRUE(app_.waitRoute("/writing/config?type=1", 20s)) << "on " << app_.state().route;
    // The notice that the server has it reads on its tint (its orange alone gave 2:1).
    if (app_.waitFor([](const AppState& s) { return s.findText("Antwort gesendet") != nullptr; }, 3s)) {
      std::this_thread::sleep_for(500ms);  // slid in
      const AppState s = app_.state();
      const Screenshot screen = app_.screenshot();
      if (const Text* title = s.findText("Antwort gesendet")) {
        EXPECT_GE(strongestContrast(screen, title->glyphs), 4.5);
      }
      shot("submitted");
    } else {
      ADD_FAILURE() << "no notice that the answer was sent";
    }
    const Json sessions = backend_.get("/__dev/writing/sessions");
    EXPECT_EQ(sessions.size(), 1u) << sessions.dump();
    if (sessions.size() != 1) return {};
    EXPECT_EQ(sessions[0].value("exerciseId", ""), "schreiben-mt1-teil1");
    return sessions[0].value("attemptId", "");
  }

  static std::string focusOf(const AppState& s) {
    return s.focus ? s.focus->name + " (" + s.focus->id + ")" : std::string("nothing");
  }

  // The text of the preparation's point numbered `n`.
  static std::string numbered(const AppState& s, const std::string& n) {
    for (const auto& t : s.texts)
      if (t.area == "page" && t.text.rfind(n + ". ", 0) == 0) return t.text.substr(n.size() + 2);
    return "";
  }

  // The first point of the preparation dragged by its handle below the second one: the two
  // change places.
  void reorderAPoint() {
    const AppState before = app_.state();
    const std::string first = numbered(before, "1"), second = numbered(before, "2");
    ASSERT_FALSE(first.empty() || second.empty()) << "fewer than two points to prepare";
    ASSERT_TRUE(app_.scrollIntoView("prep-handle-1"));
    const auto from = app_.waitControl("prep-handle-0");
    const auto below = app_.waitControl("prep-handle-1");
    ASSERT_TRUE(from && below);
    // Onto the lower half of the second point's row: dropped after it.
    app_.drag(from->rect.cx(), from->rect.cy(), below->rect.cx() + 40, below->rect.y + below->rect.h * 3 / 4,
              {.steps = 16, .stepDelay = 30ms});
    EXPECT_TRUE(
        app_.waitFor([&](const AppState& s) { return numbered(s, "1") == second && numbered(s, "2") == first; }, 10s))
        << "the dragged point did not move below the next one";
    app_.waitStill(5s, 300ms);
  }

  // Alt+Down on the first point's handle moves it below the second, and the focus goes with
  // it; Alt+Up brings it back.
  void movePointsWithTheKeys() {
    const AppState before = app_.state();
    const std::string first = numbered(before, "1"), second = numbered(before, "2");
    ASSERT_TRUE(app_.scrollIntoView("prep-handle-0"));
    app_.click("prep-handle-0");
    ASSERT_TRUE(app_.waitFocus("prep-handle-0"));
    app_.key("alt+Down");
    EXPECT_TRUE(
        app_.waitFor([&](const AppState& s) { return numbered(s, "1") == second && numbered(s, "2") == first; }, 10s))
        << "Alt+Down did not move the point";
    EXPECT_TRUE(app_.waitFocus("prep-handle-1"))
        << "the focus stayed behind the moved point: on " << focusOf(app_.state());
    app_.key("alt+Up");
    EXPECT_TRUE(
        app_.waitFor([&](const AppState& s) { return numbered(s, "1") == first && numbered(s, "2") == second; }, 10s))
        << "Alt+Up did not bring the point back";
    EXPECT_TRUE(app_.waitFocus("prep-handle-0"));
    app_.waitStill(5s, 300ms);
  }

  // The corrected text copied with its button: the clipboard holds the text shown.
  void copyTheCorrectedText() {
    app_.click("practice-result-tab-correction");
    ASSERT_TRUE(app_.waitControl("writing-copy", 20s));
    const AppState s = app_.state();
    const Text* shown = textWithId(s, "writing-corrected-text");
    ASSERT_TRUE(shown);
    const std::string corrected = shown->text;
    app_.click("writing-copy");
    // The notice follows the write to the clipboard.
    EXPECT_TRUE(app_.waitFor([](const AppState& st) { return st.snack == "In die Zwischenablage kopiert"; }, 10s))
        << "no copy notice: \"" << app_.state().snack << "\"";
    EXPECT_EQ(app_.clipboardText(), corrected);
    app_.click("practice-result-tab-verdict");
    app_.waitStill(5s, 300ms);
  }

  // The server's correction of the attempt, once it has made one.
  Json correction(const std::string& attemptId) {
    for (const auto& s : backend_.get("/__dev/writing/sessions"))
      if (s.value("attemptId", "") == attemptId && s.value("status", "") == "completed") return s;
    return nullptr;
  }

  // On the correction result of the attempt: it shows the server's score and feedback.
  void expectResultOf(const std::string& attemptId, const Json& c) {
    ASSERT_TRUE(app_.waitFor(
        [&](const AppState& s) {
          return routeStarts(s, "/writing/correction-result?") && s.route.find(attemptId) != std::string::npos;
        },
        20s))
        << "on " << app_.state().route;
    const std::string feedback = c.value("feedback", "");
    const std::string score = std::to_string(c.value("score", -1)) + " %";
    ASSERT_FALSE(feedback.empty());
    EXPECT_TRUE(app_.waitFor(
        [&](const AppState& s) {
          const Text* remark = textWithId(s, "practice-result-remark");
          return remark && remark->text == feedback && s.findText(score);
        },
        20s))
        << "the result does not show " << score << " and \"" << feedback << "\"";
    app_.waitStill(5s, 300ms);
  }

  // Back from the result to the part's configuration, whose history lists the attempt with
  // its score; the tile opens the same result again.
  void historyOpensTheResult(const std::string& attemptId, const Json& c) {
    app_.click("practice-result-leave");
    ASSERT_TRUE(app_.waitRoute("/writing/config?type=1", 20s)) << "on " << app_.state().route;
    const std::string feedback = c.value("feedback", "");
    const int score = c.value("score", -1);
    ASSERT_TRUE(app_.waitFor([&](const AppState& s) { return correctedTile(s, feedback, score) != nullptr; }, 20s))
        << "no corrected attempt in the history: " << controlsOf(app_.state());
    EXPECT_EQ(app_.state().findAll("zr-attempt-tile").size(), 1u);
    app_.waitStill(5s, 300ms);
    shot("history");
    app_.click(*correctedTile(app_.state(), feedback, score));
    expectResultOf(attemptId, c);
  }

 private:
  RealApp& app_;
  DevBackend& backend_;
  std::string size_;
};

class WritingE2eTest : public SignedInWalk {
 protected:
};

TEST_P(WritingE2eTest, PushedCorrectionOpensFromItsNoticeAndTheHistory) {
  WritingWalk walk(*app, *backend, GetParam().name);
  walk.openExercise();
  if (HasFatalFailure()) return;
  walk.tabComesRound();
  if (HasFatalFailure()) return;
  const std::string attemptId = walk.handIn();
  ASSERT_FALSE(attemptId.empty());
  // The corrector's answer comes as a notice that stays until it is tapped.
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.snack.find(kTapToView) != std::string::npos; }, 30s))
      << "no correction notice; shown: \"" << app->state().snack << "\"";
  const Json c = walk.correction(attemptId);
  ASSERT_TRUE(c.is_object()) << "the notice came before the correction";
  EXPECT_NE(app->state().snack.find("Punktzahl: " + std::to_string(c.value("score", -1)) + " %"), std::string::npos)
      << app->state().snack;
  ASSERT_TRUE(app->waitControl("zr-snack-bar", 20s));
  app->waitStill(5s, 300ms);
  walk.shot("notice");
  app->click("zr-snack-bar");
  walk.expectResultOf(attemptId, c);
  if (HasFatalFailure()) return;
  walk.shot("result");
  EXPECT_EQ(app->state().snack, "") << "the notice stayed after it was tapped";
  walk.copyTheCorrectedText();
  if (HasFatalFailure()) return;
  walk.historyOpensTheResult(attemptId, c);
}

auto sizeName = [](const ::testing::TestParamInfo<Size>& i) { return std::string(i.param.name); };
INSTANTIATE_TEST_SUITE_P(Sizes, WritingE2eTest, ::testing::ValuesIn(kWindowSizes), sizeName);

// The server turns the push channel away: the app asks for the correction itself and the
// history shows it without any input; it opens the same result.
TEST(WritingPollingE2eTest, CorrectionFoundByPollingWhenThePushIsRefused) {
  DevBackend backend;
  backend.post("/__dev/writing/config", {{"refuse", true}});
  auto app = startApp(backend, Start::signedIn, 1280, 720);
  WritingWalk walk(*app, backend, "polling_1280x720");
  walk.openExercise();
  if (HasFatalFailure()) return;
  const std::string attemptId = walk.handIn();
  ASSERT_FALSE(attemptId.empty());
  // The server corrects at once; the app waits a while before it asks, then asks again
  // every few seconds.
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return walk.correction(attemptId).is_object(); }, 20s));
  const Json c = walk.correction(attemptId);
  ASSERT_TRUE(app->waitFor(
      [&](const AppState& s) { return correctedTile(s, c.value("feedback", ""), c.value("score", -1)) != nullptr; },
      120s))
      << "the history never showed the correction: " << controlsOf(app->state());
  EXPECT_EQ(backend.get("/__dev/writing/sockets").value("connected", -1), 0);
  // The poll asks for every session of the learner; the history asks for one part's.
  int polls = 0;
  for (const auto& r : backend.requests("/api/writing/sessions"))
    if (!r.contains("query") || !r["query"].contains("teilNumber")) ++polls;
  EXPECT_GT(polls, 0) << "found without polling";
  app->waitStill(5s, 300ms);
  app->click(*correctedTile(app->state(), c.value("feedback", ""), c.value("score", -1)));
  walk.expectResultOf(attemptId, c);
}

// A task of one minute's writing (the rest as the default task has it).
Json oneMinuteTask() {
  return Json{{"id", "schreiben-mt1-teil1"},
              {"part", 1},
              {"title", "E-Mail"},
              {"intro", "Sie haben eine Einladung zu einer Geburtstagsfeier bekommen."},
              {"task_instructions", "Schreiben Sie eine E-Mail mit etwa 80 Wörtern an Ilka."},
              {"bullet_points", {"Bedanken Sie sich für die Einladung.", "Sagen Sie, ob Sie kommen können."}},
              {"prep_duration_seconds", 120},
              {"writing_duration_minutes", 1}};
}

// The writing time runs out: with nothing written the learner is told and nothing is sent (the
// clock stays at zero); what was typed is handed in by itself.
TEST(WritingCountdownE2eTest, TheTextIsHandedInWhenTheTimeIsUp) {
  DevBackend backend;
  backend.post("/__dev/writing/config", {{"task", oneMinuteTask()}});
  auto app = startApp(backend, Start::signedIn, 1280, 720);
  const auto clock = [](const AppState& s) {
    const Text* t = textWithId(s, "writing-timer");
    return t ? t->text : std::string();
  };
  const auto openTimedExercise = [&] {
    ASSERT_TRUE(app->waitRoute("/writing/config?type=1", 20s));
    ASSERT_TRUE(runStep(*app, "Übung starten"));
    ASSERT_TRUE(app->waitRoute("/writing/prep?timed=true&type=1", 20s));
    ASSERT_TRUE(app->waitControl("prep-handle-0", 20s));
    ASSERT_TRUE(runStep(*app, "Weiter"));
    ASSERT_TRUE(app->waitRoute("/writing/exercise?timed=true&type=1", 20s));
    // The clock starts at the task's minute.
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return clock(s) == "01:00" || clock(s) == "59 s"; }, 20s))
        << clock(app->state());
  };
  for (const std::string step : {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail"})
    ASSERT_TRUE(runStep(*app, step)) << "on " << app->state().route << ": " << controlsOf(app->state());

  openTimedExercise();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(
      app->waitFor([](const AppState& s) { return s.snack == "Schreiben Sie Ihren Text, bevor Sie absenden."; }, 90s))
      << "at " << clock(app->state()) << ", snack \"" << app->state().snack << "\"";
  EXPECT_EQ(clock(app->state()), "00 s");
  EXPECT_EQ(app->state().route, "/writing/exercise?timed=true&type=1");
  EXPECT_EQ(backend.get("/__dev/writing/sessions").size(), 0u);
  app->click("Beenden");

  openTimedExercise();
  if (HasFatalFailure()) return;
  if (app->state().find("Ihr Text")) app->click("Ihr Text");
  app->click("writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  app->type(kText);
  // Nothing is pressed: at zero the text goes, and the page gives way to the configuration.
  ASSERT_TRUE(app->waitRoute("/writing/config?type=1", 90s)) << "at " << clock(app->state());
  const Json sessions = backend.get("/__dev/writing/sessions");
  ASSERT_EQ(sessions.size(), 1u) << sessions.dump();
  EXPECT_EQ(sessions[0].value("exerciseId", ""), "schreiben-mt1-teil1");
  const auto submits = backend.requests("/api/writing/submit");
  ASSERT_EQ(submits.size(), 1u);
  EXPECT_EQ(submits[0]["body"]["content"], kText);
}

// From the home page to the part's timed exercise, the preparation passed as it comes.
void openTimedExercise(RealApp& app) {
  // A narrow window keeps the sidebar behind its menu button.
  ASSERT_TRUE(app.waitFor([](const AppState& s) { return s.find("Üben") || s.find("Menü"); }, 20s));
  if (!app.state().find("Üben")) {
    ASSERT_TRUE(runStep(app, "Menü"));
  }
  for (const std::string step : {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail"})
    ASSERT_TRUE(runStep(app, step)) << "on " << app.state().route << ": " << controlsOf(app.state());
  ASSERT_TRUE(app.waitRoute("/writing/config?type=1", 20s));
  ASSERT_TRUE(runStep(app, "Übung starten"));
  ASSERT_TRUE(app.waitRoute("/writing/prep?timed=true&type=1", 20s));
  ASSERT_TRUE(app.waitControl("prep-handle-0", 20s));
  ASSERT_TRUE(runStep(app, "Weiter"));
  ASSERT_TRUE(app.waitRoute("/writing/exercise?timed=true&type=1", 20s));
  ASSERT_TRUE(app.waitFor([](const AppState& s) { return s.findText("Einladung"); }, 20s));
  app.waitStill(5s, 300ms);
}

// The answer shown (behind its switch in a narrow window), clicked and typed into.
void typeAnswer(RealApp& app, const std::string& text) {
  if (app.state().find("Ihr Text")) app.click("Ihr Text");
  app.click("writing-text");
  ASSERT_TRUE(app.waitFocus("writing-text"));
  app.type(text);
}

std::string answerOf(const AppState& s) {
  const Control* c = s.find("writing-text");
  return c ? c->text : std::string();
}

// The window's own minimum width, and the widest way down to what asks for it.
int minimumWidth(RealApp& app) { return app.widthPath().at(0).value("min", 0); }
std::string widestWay(RealApp& app) {
  std::string out;
  const auto path = app.widthPath();
  for (std::size_t i = path.size() > 8 ? path.size() - 8 : 0; i < path.size(); ++i)
    out += "\n  " + path[i].value("type", "") + " " + path[i].value("id", "") + " min " +
           std::to_string(path[i].value("min", 0));
  return out;
}

constexpr const char* kParagraphs =
    "Liebe Ilka,\nvielen Dank für deine Einladung zu deiner Geburtstagsfeier im Garten. Ich freue mich sehr "
    "darüber und komme natürlich gern, auch wenn ich erst gegen sieben Uhr da sein kann, weil ich am Samstag "
    "noch arbeiten muss.\nWas soll ich mitbringen? Ich könnte einen großen Kartoffelsalat machen oder einen "
    "Kuchen backen, wenn du möchtest. Sag mir einfach Bescheid, dann kaufe ich am Freitag alles ein.\n"
    "Ich freue mich schon auf den Abend mit dir und deinen Freunden.\nViele Grüße\nDeine Anna";

// Paragraphs typed into the answer never change the window's minimum width, and the window
// takes a new width with them in it: two equal columns from 1024 px, one half at a time
// below, the hand-in button on screen. SORVANI_SHOTS keeps the page with the text.
class WritingWidthE2eTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WritingWidthE2eTest, TypedParagraphsNeverWidenTheWindow) {
  const auto [width, then] = GetParam();
  DevBackend backend;
  auto app = startApp(backend, Start::signedIn, width, 720);
  openTimedExercise(*app);
  if (HasFatalFailure()) return;
  const int minimum = minimumWidth(*app);
  ASSERT_LE(minimum, width) << widestWay(*app);
  typeAnswer(*app, kParagraphs);
  if (HasFatalFailure()) return;
  app->waitStill(5s, 300ms);
  EXPECT_EQ(answerOf(app->state()), kParagraphs);
  EXPECT_EQ(minimumWidth(*app), minimum) << "the text widened the page; widest way down:" << widestWay(*app);
  EXPECT_EQ(app->state().window.w, width);
  app->shot("writing_paragraphs_" + std::to_string(width));

  // A click beside the text first: right after keys whose symbols were mapped for the moment,
  // the window manager lets the first resize request pass unanswered.
  if (const Text* title = textWithId(app->state(), "writing-title")) app->clickAt(title->rect.cx(), title->rect.cy());
  ASSERT_TRUE(app->resize(then, 720)) << "the window kept " << app->state().window.w << " px, its minimum "
                                      << minimumWidth(*app) << " px;" << widestWay(*app);
  app->waitStill(5s, 300ms);
  EXPECT_EQ(app->state().window.w, then);
  EXPECT_LE(minimumWidth(*app), then) << widestWay(*app);
  if (app->state().find("Ihr Text")) app->click("Ihr Text");
  const auto answer = app->waitControl("writing-text");
  const auto submit = app->waitControl("writing-submit");
  ASSERT_TRUE(answer && submit);
  EXPECT_TRUE(answer->onScreen());
  EXPECT_FALSE(showsText(app->state(), "Schreiben Sie Ihren Text hier…")) << "the hint is drawn over the text";
  EXPECT_TRUE(submit->onScreen());
  app->waitStill(5s, 300ms);
  app->shot("writing_paragraphs_" + std::to_string(width) + "_then_" + std::to_string(then));
}

INSTANTIATE_TEST_SUITE_P(Widths, WritingWidthE2eTest, ::testing::Values(std::pair{1280, 900}, std::pair{900, 1278}),
                         [](const auto& i) { return std::to_string(i.param.first) + "px"; });

// A typed timed text is never lost without "Text verwerfen?": Beenden, the shell's sidebar
// and the back key each ask. "Weiterschreiben" keeps the page and the text; "Verwerfen"
// goes where the learner was going.
TEST(WritingLeaveE2eTest, EveryWayOffATypedTimedTextAsks) {
  DevBackend backend;
  auto app = startApp(backend, Start::signedIn, 1280, 720);
  struct Way {
    const char* name;
    std::function<void(RealApp&)> take;
    const char* lands;
  };
  const std::vector<Way> ways = {
      {"Beenden", [](RealApp& a) { a.click("Beenden"); }, "/writing/config?type=1"},
      {"the sidebar", [](RealApp& a) { a.click("Startseite"); }, "/home"},
      {"Alt+Left", [](RealApp& a) { a.key("alt+Left"); }, "/writing/config?type=1"},
  };
  const auto asking = [](const AppState& s) { return s.findText("Text verwerfen?") != nullptr; };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    openTimedExercise(*app);
    if (HasFatalFailure()) return;
    typeAnswer(*app, "Liebe Ilka, danke!");
    if (HasFatalFailure()) return;
    way.take(*app);
    ASSERT_TRUE(app->waitFor(asking, 10s)) << "left without a question, to " << app->state().route;
    app->click("Weiterschreiben");
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return !asking(s); }, 10s));
    app->waitStill(5s, 300ms);
    EXPECT_EQ(app->state().route, "/writing/exercise?timed=true&type=1");
    EXPECT_EQ(answerOf(app->state()), "Liebe Ilka, danke!");

    way.take(*app);
    ASSERT_TRUE(app->waitFor(asking, 10s));
    app->click("Verwerfen");
    EXPECT_TRUE(app->waitRoute(way.lands, 20s)) << "on " << app->state().route;
    EXPECT_FALSE(asking(app->state()));
    app->waitStill(5s, 300ms);
  }
  EXPECT_EQ(backend.get("/__dev/writing/sessions").size(), 0u);
}

// The learner leaves while the text is on its way: the server takes it, and its correction
// still reaches the learner, as the notice of a correction ready on the page left to.
TEST(WritingLeaveE2eTest, ATextSentWhileTheLearnerLeavesIsStillCorrected) {
  DevBackend backend;
  backend.fault(Json{{"path", "/api/writing/submit"}, {"method", "POST"}, {"delayMs", 3000}, {"times", 1}});
  auto app = startApp(backend, Start::signedIn, 1280, 720);
  openTimedExercise(*app);
  if (HasFatalFailure()) return;
  typeAnswer(*app, kText);
  if (HasFatalFailure()) return;
  app->click("writing-submit");
  app->click("Beenden");
  // The text is not lost: it is on its way, so nothing asks.
  if (app->waitFor([](const AppState& s) { return s.findText("Text verwerfen?") != nullptr; }, 1s)) {
    ADD_FAILURE() << "asked to discard a text that is being sent";
    app->click("Verwerfen");
  }
  ASSERT_TRUE(app->waitRoute("/writing/config?type=1", 20s)) << "on " << app->state().route;
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return backend.get("/__dev/writing/sessions").size() == 1; }, 20s));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.snack.find(kTapToView) != std::string::npos; }, 40s))
      << "the correction never reached the learner; shown: \"" << app->state().snack << "\"";
}

// The writing hub could not load its parts while the app was offline; back online, it loads
// them by itself, without Retry.
TEST(WritingReconnectE2eTest, BackOnlineTheHubLoadsItsParts) {
  DevBackend backend;
  auto app = startApp(backend, Start::signedIn, 1280, 720);
  backend.post("/__dev/health", {{"up", false}});
  backend.fault(Json{{"pathPrefix", "/api/writing/"}, {"drop", true}});
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return textWithId(s, "zr-banner-offline-text") != nullptr; }, 30s))
      << "the app never saw the network go";
  for (const std::string step : {"Üben", "ueben-card-schreiben"})
    ASSERT_TRUE(runStep(*app, step)) << "on " << app->state().route << ": " << controlsOf(app->state());
  ASSERT_TRUE(app->waitRoute("/writing", 20s));
  // The part list was asked for and did not come.
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return !backend.requests("/api/writing/exercise").empty(); }, 20s));
  app->waitStill(5s, 500ms);
  EXPECT_FALSE(app->state().find("Teil 1 : E-Mail"));
  const auto asked = backend.requests("/api/writing/exercise").size();

  backend.del("/__dev/faults");
  backend.post("/__dev/health", {{"up", true}});
  ASSERT_TRUE(app->waitControl("Teil 1 : E-Mail", 40s)) << controlsOf(app->state());
  EXPECT_GT(backend.requests("/api/writing/exercise").size(), asked);
  EXPECT_EQ(app->state().route, "/writing");
}

}  // namespace
}  // namespace sorvani::testing
