// A speaking part run to its end through real input: the 3-2-1, the spoken session in its call
// shell (the thread, the microphone muted and on again), Finish, the back end's evaluation,
// the notice "Bewertung verfügbar" and the result page it opens. The desktop refuses live
// audio (e2e_speaking_test walks that refusal), so this test starts the speaking live bundle:
// the same app with a scripted live platform in its container (speaking_live_app.cc).

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"
#include "e2e/speaking_live_script.h"

namespace sorvani::testing {
namespace {

class SpeakingLiveE2eTest : public ::testing::TestWithParam<WindowSize> {
 protected:
  static void SetUpTestSuite() {
    // Every app this test starts is the live bundle's runner (bundleRunner() reads it).
    setenv("SORVANI_BUNDLE", SORVANI_SPEAKING_LIVE_RUNNER, 1);
    backend = new DevBackend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }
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

TEST_P(SpeakingLiveE2eTest, AFinishedRunIsEvaluatedAndTheNoticeOpensItsResult) {
  const std::string remark = "Klar gegliedert, mit guten Begründungen.";
  backend->post("/__dev/speaking/config",
                {{"evaluation",
                  {{"evaluationText", remark},
                   {"scores", {{"grammar", 70}, {"vocabulary", 74}, {"coherence", 72}, {"overall", 72}}},
                   {"corrections", nlohmann::json::array()},
                   {"strengths", "Gute Verknüpfung."},
                   {"areas_for_improvement", "Mehr Beispiele."}}}});
  auto app = startApp(*backend, Start::signedIn, GetParam().width, GetParam().height);
  ASSERT_TRUE(app->waitRoute("/home"));
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  ASSERT_TRUE(app->scrollIntoView("ueben-card-sprechen"));
  app->click("ueben-card-sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking"));
  // The first part's card (its label is the topic, "Teil 1 : Ein Abschiedsfest …").
  std::optional<Control> card;
  ASSERT_TRUE(app->waitFor([&](const AppState& s) {
    for (const auto& c : s.controls)
      if (c.name.find("Ein Abschiedsfest") != std::string::npos) card = c;
    return card.has_value();
  }));
  app->click(*card);
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  ASSERT_TRUE(runStep(*app, "Training"));
  ASSERT_TRUE(runStep(*app, "Übung starten"));
  ASSERT_TRUE(app->waitRoute("/speaking/exercise?type=1"));
  ASSERT_TRUE(runStep(*app, "Ich bin bereit"));

  // After the 3-2-1 the call shell: connected and listening, and the exchange in place of the
  // two placeholder bubbles.
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        return s.findText(kLiveGreeting) && s.findText(kLiveAnswer) && showsText(s, "speaking-status-text", kListening);
      },
      20s))
      << textOf(app->state(), "speaking-status-text");
  {
    auto s = app->state();
    EXPECT_FALSE(s.findText("Sie sind verbunden. Sprechen Sie deutlich — Vessa antwortet live."));
    EXPECT_EQ(textOf(s, "speaking-shell-clock"), "Training");
    EXPECT_EQ(backend->get("/__dev/speaking/live")["open"].size(), 1u);
  }
  app->shot(std::string("speaking_live_call_") + GetParam().name);
  // The floating Finish lies over none of the self panel's buttons.
  {
    auto s = app->state();
    const Control* finish = s.find("speaking-finish");
    ASSERT_TRUE(finish);
    for (const char* id : {"speaking-self-mic", "speaking-self-camera", "speaking-self-end"}) {
      const Control* c = s.find(id);
      ASSERT_TRUE(c) << id;
      EXPECT_FALSE(overlap(finish->rect, c->rect)) << id << " lies under Finish";
    }
  }

  // The microphone muted from the self panel: not listening, and the learner is not heard;
  // on again, listening, and what the learner says next joins the thread.
  app->click("speaking-self-mic");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "speaking-status-text", kUnmute); }))
      << textOf(app->state(), "speaking-status-text");
  app->click("speaking-self-mic");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return showsText(s, "speaking-status-text", kListening) && s.findText(kLiveAnswerAfterUnmute);
  })) << textOf(app->state(), "speaking-status-text");

  app->click("speaking-finish");
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1", 20s));
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return showsText(s, "zr-snack-bar-title", "Bewertung verfügbar") &&
           s.snack.find("Gesamtpunktzahl: 72%") != std::string::npos;
  })) << app->state().snack;
  // One evaluation of the learner's side only, both lines joined by one blank; the live
  // session it came from is ended.
  auto sent = backend->requests("/api/speaking/evaluate");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"]["teilNumber"], 1) << sent[0]["body"].dump();
  EXPECT_EQ(sent[0]["body"]["transcript"], std::string(kLiveAnswer) + " " + kLiveAnswerAfterUnmute)
      << sent[0]["body"].dump();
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
  const std::string log = app->log();
  EXPECT_EQ(log.find("-CRITICAL **"), std::string::npos) << log;
  EXPECT_EQ(log.find("-WARNING **"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpeakingLiveE2eTest, ::testing::ValuesIn(kWindowSizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvani::testing
