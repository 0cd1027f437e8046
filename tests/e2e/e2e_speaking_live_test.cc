// A speaking part run to its end through real input: the 3-2-1, the spoken session in its call
// shell (the thread, the microphone muted and on again), Finish, the back end's evaluation
// (refused once, then given), the notice "Bewertung verfügbar" and the result page it opens;
// and a Finish with nothing said, which sends nothing. The desktop refuses live audio
// (e2e_speaking_test walks that refusal), so this test starts the speaking live bundle: the
// same app with a scripted live platform in its container (speaking_live_app.cc).

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"
#include "e2e/speaking_live_script.h"

namespace sorvani::testing {
namespace {

class SpeakingLiveRun {
 protected:
  static void startSuite() {
    // Every app this test starts is the live bundle's runner (bundleRunner() reads it).
    setenv("SORVANI_BUNDLE", SORVANI_SPEAKING_LIVE_RUNNER, 1);
    backend = new DevBackend();
  }
  static void endSuite() {
    delete backend;
    backend = nullptr;
  }

  // Signed in, from the practice hub to the first part in training, past "Ich bin bereit"
  // and the 3-2-1 to the call shell with the examiner's greeting.
  static std::unique_ptr<RealApp> openCall(int width, int height) {
    auto app = startApp(*backend, Start::signedIn, width, height);
    EXPECT_TRUE(app->waitRoute("/home"));
    app->click("Üben");
    EXPECT_TRUE(app->waitRoute("/ueben"));
    EXPECT_TRUE(app->scrollIntoView("ueben-card-sprechen"));
    app->click("ueben-card-sprechen");
    EXPECT_TRUE(app->waitRoute("/speaking"));
    // The first part's card (its label is the topic, "Teil 1 : Ein Abschiedsfest …").
    std::optional<Control> card;
    EXPECT_TRUE(app->waitFor([&](const AppState& s) {
      for (const auto& c : s.controls)
        if (c.name.find("Ein Abschiedsfest") != std::string::npos) card = c;
      return card.has_value();
    }));
    if (!card) return app;
    app->click(*card);
    EXPECT_TRUE(app->waitRoute("/speaking/config?type=1"));
    EXPECT_TRUE(runStep(*app, "Training"));
    EXPECT_TRUE(runStep(*app, "Übung starten"));
    EXPECT_TRUE(app->waitRoute("/speaking/exercise?type=1"));
    EXPECT_TRUE(runStep(*app, "Ich bin bereit"));
    EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.findText(kLiveGreeting) != nullptr; }, 20s));
    return app;
  }

  static inline DevBackend* backend = nullptr;
};

bool showsText(const AppState& s, const std::string& id, const std::string& text) {
  for (const auto& t : s.texts)
    if (t.id == id && t.text == text) return true;
  return false;
}

std::string textOf(const AppState& s, const std::string& id) {
  const Text* t = textWithId(s, id);
  return t ? t->text : std::string();
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

const char* kListening = "Hört zu…";
const char* kUnmute = "Mikrofon aktivieren";

bool statusIs(RealApp& app, const char* text) {
  bool ok = app.waitFor([&](const AppState& s) { return showsText(s, "speaking-status-text", text); });
  if (!ok) ADD_FAILURE() << "the status bar shows " << textOf(app.state(), "speaking-status-text");
  return ok;
}

// The microphone off and on again from the self panel; the scripted learner then says `line`.
void speak(RealApp& app, const char* line) {
  app.click("speaking-self-mic");
  ASSERT_TRUE(statusIs(app, kUnmute));
  app.click("speaking-self-mic");
  ASSERT_TRUE(statusIs(app, kListening));
  ASSERT_TRUE(app.waitFor([&](const AppState& s) { return s.findText(line) != nullptr; })) << line;
}

void expectNoGlibWarnings(RealApp& app) {
  const std::string log = app.log();
  EXPECT_EQ(log.find("-CRITICAL **"), std::string::npos) << log;
  EXPECT_EQ(log.find("-WARNING **"), std::string::npos) << log;
}

class SpeakingLiveE2eTest : public SpeakingLiveRun, public ::testing::TestWithParam<WindowSize> {
 protected:
  static void SetUpTestSuite() { startSuite(); }
  static void TearDownTestSuite() { endSuite(); }
  void SetUp() override { backend->reset(); }
};

TEST_P(SpeakingLiveE2eTest, AFinishedRunIsEvaluatedAndTheNoticeOpensItsResult) {
  const std::string remark = "Klar gegliedert, mit guten Begründungen.";
  backend->post("/__dev/speaking/config",
                {{"evaluation",
                  {{"evaluationText", remark},
                   {"scores", {{"grammar", 70}, {"vocabulary", 74}, {"coherence", 72}, {"overall", 72}}},
                   {"corrections", nlohmann::json::array()},
                   {"strengths", "Gute Verknüpfung."},
                   {"areas_for_improvement", "Mehr Beispiele."}}}});
  auto app = openCall(GetParam().width, GetParam().height);
  if (HasFailure()) return;

  // The call shell: connected and listening, the greeting in place of the placeholder bubbles.
  ASSERT_TRUE(statusIs(*app, kListening));
  {
    auto s = app->state();
    EXPECT_FALSE(s.findText("Sie sind verbunden. Sprechen Sie deutlich — Vessa antwortet live."));
    EXPECT_EQ(textOf(s, "speaking-shell-clock"), "Training");
    EXPECT_EQ(backend->get("/__dev/speaking/live")["open"].size(), 1u);
    // The floating Finish lies over none of the self panel's buttons.
    const Control* finish = s.find("speaking-finish");
    ASSERT_TRUE(finish);
    for (const char* id : {"speaking-self-mic", "speaking-self-camera", "speaking-self-end"}) {
      const Control* c = s.find(id);
      ASSERT_TRUE(c) << id;
      EXPECT_FALSE(overlap(finish->rect, c->rect)) << id << " lies under Finish";
    }
  }
  for (const char* line : kLiveAnswers) ASSERT_NO_FATAL_FAILURE(speak(*app, line));
  app->shot(std::string("speaking_live_call_") + GetParam().name);

  // The first evaluation fails: its error, and the page stays for another Finish.
  backend->fault({{"path", "/api/speaking/evaluate"}, {"status", 500}, {"times", 1}});
  app->click("speaking-finish");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return s.snack.find("Serverfehler. Versuchen Sie es später erneut.") != std::string::npos;
  })) << app->state().snack;
  EXPECT_EQ(app->state().route, "/speaking/exercise?type=1");
  app->click("speaking-finish");
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1", 20s));
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return showsText(s, "zr-snack-bar-title", "Bewertung verfügbar") &&
           s.snack.find("Gesamtpunktzahl: 72%") != std::string::npos;
  })) << app->state().snack;
  // Both sent the learner's side only, the lines joined by one blank; the second with a new
  // attempt id. The live session is ended.
  auto sent = backend->requests("/api/speaking/evaluate");
  ASSERT_EQ(sent.size(), 2u);
  const std::string said = std::string(kLiveAnswers[0]) + " " + kLiveAnswers[1];
  for (const auto& r : sent) {
    EXPECT_EQ(r["body"]["teilNumber"], 1) << r["body"].dump();
    EXPECT_EQ(r["body"]["transcript"], said) << r["body"].dump();
  }
  EXPECT_NE(sent[0]["body"]["attemptId"], sent[1]["body"]["attemptId"]);
  auto live = backend->get("/__dev/speaking/live");
  EXPECT_TRUE(live["open"].empty()) << live.dump();
  EXPECT_EQ(live["ended"].size(), 1u) << live.dump();
  app->shot(std::string("speaking_evaluation_ready_") + GetParam().name);

  app->click("zr-snack-bar");
  ASSERT_TRUE(app->waitRoute("/speaking/evaluation-result?type=1"));
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return showsText(s, "practice-result-remark", remark); }))
      << textOf(app->state(), "practice-result-remark");
  EXPECT_FALSE(textWithId(app->state(), "speaking-result-unavailable"));
  app->shot(std::string("speaking_evaluation_result_") + GetParam().name);
  expectNoGlibWarnings(*app);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpeakingLiveE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const auto& info) { return std::string(info.param.name); });

class SpeakingLiveSilentE2eTest : public SpeakingLiveRun, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startSuite(); }
  static void TearDownTestSuite() { endSuite(); }
};

// Finish with only the examiner's greeting: nothing is sent, the session ends, and the page
// stays in its spoken phase with the notice.
TEST_F(SpeakingLiveSilentE2eTest, FinishWithNothingSaidSendsNothing) {
  auto app = openCall(1280, 720);
  if (HasFailure()) return;
  ASSERT_TRUE(statusIs(*app, kListening));
  app->click("speaking-finish");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return s.snack.find("Nichts zu bewerten. Sprechen oder tippen Sie Ihre Antwort, bevor Sie beenden.") !=
           std::string::npos;
  })) << app->state().snack;
  ASSERT_TRUE(statusIs(*app, kUnmute));
  auto s = app->state();
  EXPECT_EQ(s.route, "/speaking/exercise?type=1");
  EXPECT_TRUE(s.find("speaking-finish"));
  EXPECT_TRUE(s.findText(kLiveGreeting));
  EXPECT_TRUE(backend->requests("/api/speaking/evaluate").empty());
  auto live = backend->get("/__dev/speaking/live");
  EXPECT_TRUE(live["open"].empty()) << live.dump();
  EXPECT_EQ(live["ended"].size(), 1u) << live.dump();
  expectNoGlibWarnings(*app);
}

}  // namespace
}  // namespace sorvani::testing
