// The oral part of exam day with speech recognition, through real input against
// tools/dev-backend. The app is the scripted-speech bundle (scripted_speech_app.cc): the
// shipped app with a scripted recognizer in the device's place, since this desktop has none.
// With it the page offers the microphone panel, and what was recognised goes to the examiner;
// a recognizer that never answers its initialisation leaves the typed panel after the 5 s the
// page allows it. The shipped app's typed panel is walked in e2e_exam_day_test.cc.

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"
#include "support/time_scale.h"

namespace sorvani::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class ExamSpeechE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend = new DevBackend();
    ::setenv("SORVANI_BUNDLE", SCRIPTED_SPEECH_RUNNER, 1);
  }
  static void TearDownTestSuite() {
    ::unsetenv("SORVANI_BUNDLE");
    ::unsetenv("SORVANI_SCRIPTED_SPEECH");
    delete backend;
    backend = nullptr;
  }
  void SetUp() override {
    backend->reset();
    backend->post("/__dev/examday/config", Json{{"gradingTier", "AI"}});
  }

  void clickWhenShown(RealApp& app, const std::string& id) {
    ASSERT_TRUE(app.waitControl(id)) << id;
    app.scrollIntoView(id);
    app.click(id);
  }
  // From home to the oral part of the day's attempt; its id.
  std::string openOralPart(RealApp& app) {
    app.click("Prüfungstag");
    EXPECT_TRUE(app.waitRoute("/exam-day"));
    clickWhenShown(app, "exam-session-action-sess-open");
    EXPECT_TRUE(app.waitFor([](const AppState& s) { return routeStarts(s, "/exam-day/attempt/"); }));
    const auto attemptId = app.state().route.substr(std::string("/exam-day/attempt/").size());
    clickWhenShown(app, "exam-attempt-speaking");
    EXPECT_TRUE(app.waitRoute("/exam-day/attempt/" + attemptId + "/speaking"));
    return attemptId;
  }
  Json spoken() { return backend->get("/__dev/examday/state")["speaking"]; }

  static inline DevBackend* backend = nullptr;
};

TEST_F(ExamSpeechE2eTest, WhatWasRecognisedGoesToTheExaminer) {
  ::unsetenv("SORVANI_SCRIPTED_SPEECH");
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openOralPart(*app);

  // The microphone panel, not the typed one.
  const auto start = app->waitControl("exam-speaking-mic");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->name, "Sprechen starten");
  EXPECT_FALSE(app->state().find("exam-speaking-text"));
  EXPECT_FALSE(showsText(app->state(), "Mikrofon nicht verfügbar. Geben Sie ein, was Sie gesagt haben."));
  EXPECT_TRUE(app->state().find("exam-speaking-teil-3"));
  app->shot("exam_speech_ready");

  app->click("exam-speaking-mic");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    const auto* mic = s.find("exam-speaking-mic");
    return mic && mic->name == "Stoppen und prüfen" && showsText(s, "Hört zu…");
  }));
  // While the microphone is open no other Teil can be chosen.
  EXPECT_FALSE(app->state().find("exam-speaking-teil-3"));
  // The recognizer's two runs (a sentence, then words not yet final) take a few hundred ms.
  std::this_thread::sleep_for(1500ms * timeScale());
  app->shot("exam_speech_listening");
  app->click("exam-speaking-mic");
  // Stopped: the review's confirmation; the recognised text itself is not shown.
  ASSERT_TRUE(app->waitControl("exam-dialog-primary", 10s)) << "snack: " << app->state().snack;
  EXPECT_FALSE(showsText(app->state(), "Hört zu…"));
  app->click("exam-dialog-primary");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return spoken().size() == 1; }));
  EXPECT_EQ(
      spoken()[0],
      (Json{{"attemptId", attemptId}, {"teilNumber", 1}, {"transcript", "Ich wohne in Leipzig. und lerne Deutsch"}}));
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return s.snack.find("An Ihren Prüfer gesendet. Das ist nicht Ihre Note.") != std::string::npos;
  }));

  // Teil 2 is next; a recording in which nothing was recognised sends nothing.
  const auto again = app->waitControl("exam-speaking-mic");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "Sprechen starten");
  app->click("exam-speaking-mic");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Hört zu…"); }));
  app->click("exam-speaking-mic");
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        return s.snack.find("Keine Sprache erkannt. Bitte erneut versuchen.") != std::string::npos;
      },
      10s));
  EXPECT_FALSE(app->state().find("exam-dialog-primary"));
  EXPECT_EQ(spoken().size(), 1u);
}

TEST_F(ExamSpeechE2eTest, ARecognizerThatNeverAnswersLeavesTypedInput) {
  ::setenv("SORVANI_SCRIPTED_SPEECH", "silent", 1);
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  openOralPart(*app);
  // Within the 5 s the page waits, then typed input, and never the microphone.
  ASSERT_TRUE(app->waitControl("exam-speaking-text", 15s));
  EXPECT_FALSE(app->state().find("exam-speaking-mic"));
  EXPECT_TRUE(showsText(app->state(), "Mikrofon nicht verfügbar. Geben Sie ein, was Sie gesagt haben."));
  clickWhenShown(*app, "exam-speaking-text");
  ASSERT_TRUE(app->waitFocus("exam-speaking-text"));
  app->type("Ich heiße Mara.");
  clickWhenShown(*app, "exam-speaking-send");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary"));
  app->click("exam-dialog-primary");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return spoken().size() == 1; }));
  EXPECT_EQ(spoken()[0]["transcript"], "Ich heiße Mara.");
}

}  // namespace
}  // namespace sorvani::testing
