// Exam day through real input against tools/dev-backend: the day's session, a block started
// after confirming, answers in Lesen, Sprachbausteine and Schreiben, autosave seen by the
// back end, the save strip while the back end is gone and back, the hand-in, the listening
// block's lead-in and first play, the oral part, the released result and the notifications;
// and answers that outlive a killed app.

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class ExamDayE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  static std::string textOf(const AppState& s, const std::string& id) {
    for (const auto& t : s.texts)
      if (t.id == id) return t.text;
    return {};
  }
  static bool waitText(RealApp& app, const std::string& id, const std::string& want,
                       std::chrono::milliseconds limit = 15s) {
    return app.waitFor([&](const AppState& s) { return textOf(s, id) == want; }, limit);
  }
  static bool routeStarts(RealApp& app, const std::string& prefix, std::chrono::milliseconds limit = 15s) {
    return app.waitFor([&](const AppState& s) { return s.route.rfind(prefix, 0) == 0; }, limit);
  }
  static bool resultShown(RealApp& app) {
    return app.waitFor([](const AppState& s) { return !textOf(s, "exam-result-written-points").empty(); }, 1s);
  }
  void clickWhenShown(RealApp& app, const std::string& id) {
    ASSERT_TRUE(app.waitControl(id)) << id;
    app.scrollIntoView(id);
    app.click(id);
  }
  // From home: the day's session opened, its attempt page shown.
  std::string openAttempt(RealApp& app) {
    app.click("Prüfungstag");
    EXPECT_TRUE(app.waitRoute("/exam-day"));
    clickWhenShown(app, "exam-session-action-sess-open");
    EXPECT_TRUE(routeStarts(app, "/exam-day/attempt/"));
    auto route = app.state().route;
    return route.substr(std::string("/exam-day/attempt/").size());
  }
  void startBlock(RealApp& app, const std::string& wire, bool confirm) {
    clickWhenShown(app, "exam-block-open-" + wire);
    if (confirm) clickWhenShown(app, "exam-dialog-primary");
    ASSERT_TRUE(routeStarts(app, "/exam-day/attempt/"));
    ASSERT_TRUE(app.waitFor([&](const AppState& s) { return s.route.find("/block/" + wire) != std::string::npos; }));
    ASSERT_TRUE(app.waitControl("exam-block-submit", 20s));
  }
  void handIn(RealApp& app) {
    clickWhenShown(app, "exam-block-submit");
    clickWhenShown(app, "exam-dialog-primary");  // confirm
    ASSERT_TRUE(app.waitControl("exam-dialog-primary"));
    ASSERT_TRUE(waitText(app, "exam-dialog-title", "Block abgegeben"));
    app.click("exam-dialog-primary");  // the notice
    ASSERT_TRUE(app.waitFor([](const AppState& s) { return s.route.find("/block/") == std::string::npos; }));
  }
  // A gap's drop-down: its menu is a window of its own, so the choice is made with the keys.
  void choose(RealApp& app, const std::string& gap, int nth, const std::string& shown) {
    clickWhenShown(app, "gap-" + gap);
    app.waitStill();
    for (int i = 0; i < nth; ++i) app.key("Down");
    app.key("Return");
    ASSERT_TRUE(app.waitControl("Lücke " + gap + ": " + shown)) << gap;
  }
  Json lastSave(const std::string& block) {
    auto saves = backend->get("/__dev/examday/state")["saves"];
    for (auto it = saves.rbegin(); it != saves.rend(); ++it)
      if ((*it)["block"] == block) return (*it)["answers"];
    return Json();
  }

  static inline DevBackend* backend = nullptr;
};

TEST_F(ExamDayE2eTest, ALearnersExamDay) {
  backend->post("/__dev/examday/config", Json{{"gradingTier", "AI"}});
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openAttempt(*app);
  ASSERT_FALSE(attemptId.empty());
  app->shot("exam_day_attempt");

  // Cancelling the start confirmation opens nothing.
  clickWhenShown(*app, "exam-block-open-LESEN_SPRACHBAUSTEINE");
  clickWhenShown(*app, "exam-dialog-secondary");
  app->waitStill();
  EXPECT_EQ(app->state().route, "/exam-day/attempt/" + attemptId);

  // Lesen: text 1 to title A; Sprachbausteine: a drop-down choice.
  startBlock(*app, "LESEN_SPRACHBAUSTEINE", true);
  app->shot("exam_day_block_lesen");
  clickWhenShown(*app, "card-1");
  clickWhenShown(*app, "card-A");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "1 beantwortet"));
  clickWhenShown(*app, "exam-part-chip-3");
  choose(*app, "1", 1, "für");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "2 beantwortet"));
  ASSERT_TRUE(app->waitFor([&](const AppState&) {
    auto a = lastSave("LESEN_SPRACHBAUSTEINE");
    return a.is_object() && a.value("SPRACHBAUSTEINE_1", Json::object()).value("1", "") == "a";
  }, 20s));
  EXPECT_EQ(lastSave("LESEN_SPRACHBAUSTEINE")["LESEN_1"]["1"], "A");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Gespeichert"));

  // The back end goes away: the strip says the answers wait on this device; then it comes back.
  backend->fault(Json{{"pathPrefix", "/api/exams/"}, {"drop", true}});
  choose(*app, "2", 2, "denn");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Auf diesem Gerät gespeichert, wird bei Verbindung gesendet", 20s));
  app->shot("exam_day_block_pending");
  backend->del("/__dev/faults");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Gespeichert", 30s));
  EXPECT_EQ(lastSave("LESEN_SPRACHBAUSTEINE")["SPRACHBAUSTEINE_1"]["2"], "b");
  handIn(*app);

  // Hören: the lead-in counts down, then the first part is granted and played.
  startBlock(*app, "HOEREN", true);
  ASSERT_TRUE(app->waitFor([&](const AppState& s) {
    return textOf(s, "exam-hoeren-status").rfind("Teil 1 beginnt in", 0) == 0;
  }));
  app->shot("exam_day_block_hoeren");
  ASSERT_TRUE(waitText(*app, "exam-hoeren-status", "Wiedergabe läuft — keine Pause, keine Wiederholung", 30s));
  EXPECT_EQ(backend->get("/__dev/examday/state")["plays"].size(), 1u);
  clickWhenShown(*app, "exam-hoeren-HOEREN_1-q1-true");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "1 beantwortet"));
  handIn(*app);

  // Schreiben: typed text, counted in words, autosaved.
  startBlock(*app, "SCHREIBEN", true);
  app->waitStill();
  clickWhenShown(*app, "writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  app->type("Sehr geehrte Damen und Herren");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "5 Wörter"));
  ASSERT_TRUE(app->waitFor([&](const AppState&) {
    auto a = lastSave("SCHREIBEN");
    return a.is_object() && a.value("SCHREIBEN_1", Json::object()).value("text", "") == "Sehr geehrte Damen und Herren";
  }, 20s));
  app->shot("exam_day_block_schreiben");
  handIn(*app);

  // Every block handed in: the oral part, then the result.
  clickWhenShown(*app, "exam-attempt-speaking");
  ASSERT_TRUE(app->waitRoute("/exam-day/attempt/" + attemptId + "/speaking"));
  clickWhenShown(*app, "exam-speaking-text");
  ASSERT_TRUE(app->waitFocus("exam-speaking-text"));
  app->type("Ich heiße Mara und wohne in Leipzig.");
  clickWhenShown(*app, "exam-speaking-send");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary")) << "snack: " << app->state().snack;
  app->click("exam-dialog-primary");
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return backend->get("/__dev/examday/state")["speaking"].size() == 1; }));
  app->shot("exam_day_speaking");
  app->click("exam-speaking-page-back");
  clickWhenShown(*app, "exam-attempt-result");
  ASSERT_TRUE(app->waitControl("exam-result-retry"));
  backend->post("/__dev/examday/release", Json{{"attemptId", attemptId}});
  app->click("exam-result-retry");
  // The first reload answers from the device; the background sync brings the release.
  for (int i = 0; i < 10 && !resultShown(*app); ++i) {
    if (app->state().find("exam-result-retry")) app->click("exam-result-retry");
  }
  ASSERT_TRUE(waitText(*app, "exam-result-written-points", "52.5 / 75 Punkte"));
  app->shot("exam_day_result");

  // Notifications: the release is there; opening it marks it read and shows the result.
  app->click("exam-result-page-back");
  clickWhenShown(*app, "exam-attempt-page-back");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  ASSERT_TRUE(app->waitControl("exam-day-notifications"));
  app->waitStill();
  // The list may still be redrawn with what the back end now says about the attempt.
  for (int i = 0; i < 3 && app->state().route == "/exam-day"; ++i) {
    clickWhenShown(*app, "exam-day-notifications");
    app->waitFor([](const AppState& s) { return s.route == "/exam-day/notifications"; }, 3s);
  }
  ASSERT_TRUE(app->waitRoute("/exam-day/notifications"));
  clickWhenShown(*app, "exam-notification-n-result-" + attemptId);
  ASSERT_TRUE(app->waitRoute("/exam-day/attempt/" + attemptId + "/result"));
  auto notes = backend->requests("/api/me/notifications/n-result-" + attemptId + "/read");
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(ExamDayE2eTest, TypedAnswersOutliveAKilledApp) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openAttempt(*app);
  startBlock(*app, "LESEN_SPRACHBAUSTEINE", true);
  // Everything the back end refuses to hear: only the device's copy holds the answer.
  backend->fault(Json{{"pathPrefix", "/api/exams/"}, {"method", "PUT"}, {"drop", true}});
  clickWhenShown(*app, "card-2");
  clickWhenShown(*app, "card-B");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "1 beantwortet"));
  // What the learner saw kept on the device, then the app is killed.
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Auf diesem Gerät gespeichert, wird bei Verbindung gesendet", 20s));
  app->restart();
  backend->del("/__dev/faults");
  ASSERT_TRUE(app->waitRoute("/home", 30s));
  app->click("Prüfungstag");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  clickWhenShown(*app, "exam-session-action-sess-open");
  ASSERT_TRUE(routeStarts(*app, "/exam-day/attempt/"));
  startBlock(*app, "LESEN_SPRACHBAUSTEINE", false);
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "1 beantwortet"));
  ASSERT_TRUE(app->waitFor([&](const AppState&) { return lastSave("LESEN_SPRACHBAUSTEINE")["LESEN_1"]["2"] == "B"; }, 20s));
  handIn(*app);
  auto subs = backend->get("/__dev/examday/state")["submissions"];
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]["answers"]["LESEN_1"]["2"], "B");
}

// Every page and dialog at 1280x720 and at the narrowest width, light and dark, for looking at
// (SORVANI_SHOTS names the directory); the walk itself must hold in each form.
class ExamDayShots : public ExamDayE2eTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(ExamDayShots, EveryPageAndDialog) {
  const int width = GetParam().first;
  const bool dark = GetParam().second;
  const std::string tag = std::string(dark ? "dark" : "light") + "-" + std::to_string(width);
  backend->post("/__dev/examday/config", Json{{"gradingTier", "AI"}});
  auto app = startApp(*backend, Start::signedIn, width, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  if (dark) {
    app->click("Profil");
    ASSERT_TRUE(app->waitRoute("/reglages"));
    clickWhenShown(*app, "reglages-theme");
    clickWhenShown(*app, "settings-theme-sheet-1");
    app->waitStill();
  }
  app->click("Prüfungstag");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  ASSERT_TRUE(app->waitControl("exam-session-action-sess-open"));
  app->shot("exam-day-list-" + tag);
  clickWhenShown(*app, "exam-day-notifications");
  ASSERT_TRUE(app->waitRoute("/exam-day/notifications"));
  ASSERT_TRUE(app->waitControl("exam-notification-n-published"));
  app->shot("exam-day-notifications-" + tag);
  app->click("exam-notifications-page-back");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  clickWhenShown(*app, "exam-session-action-sess-open");
  ASSERT_TRUE(routeStarts(*app, "/exam-day/attempt/"));
  ASSERT_TRUE(app->waitControl("exam-block-open-LESEN_SPRACHBAUSTEINE"));
  app->shot("exam-day-attempt-" + tag);
  clickWhenShown(*app, "exam-block-open-LESEN_SPRACHBAUSTEINE");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary"));
  app->shot("exam-day-start-dialog-" + tag);
  app->click("exam-dialog-primary");
  ASSERT_TRUE(app->waitControl("exam-block-submit", 20s));
  app->shot("exam-day-block-lesen-" + tag);
  clickWhenShown(*app, "exam-part-chip-3");
  app->shot("exam-day-block-sprachbausteine-" + tag);
  clickWhenShown(*app, "exam-block-submit");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary"));
  app->shot("exam-day-submit-dialog-" + tag);
  app->click("exam-dialog-primary");
  ASSERT_TRUE(waitText(*app, "exam-dialog-title", "Block abgegeben"));
  app->shot("exam-day-submitted-notice-" + tag);
  app->click("exam-dialog-primary");
  startBlock(*app, "HOEREN", true);
  app->shot("exam-day-block-hoeren-" + tag);
  handIn(*app);
  startBlock(*app, "SCHREIBEN", true);
  app->shot("exam-day-block-schreiben-" + tag);
  handIn(*app);
  clickWhenShown(*app, "exam-attempt-speaking");
  ASSERT_TRUE(app->waitControl("exam-speaking-send"));
  app->shot("exam-day-speaking-" + tag);
  app->click("exam-speaking-page-back");
  clickWhenShown(*app, "exam-attempt-result");
  ASSERT_TRUE(app->waitControl("exam-result-retry"));
  app->shot("exam-day-result-waiting-" + tag);
  backend->post("/__dev/examday/release", Json::object());
  for (int i = 0; i < 10 && !resultShown(*app); ++i)
    if (app->state().find("exam-result-retry")) app->click("exam-result-retry");
  ASSERT_TRUE(resultShown(*app));
  app->shot("exam-day-result-" + tag);
}

INSTANTIATE_TEST_SUITE_P(Forms, ExamDayShots,
                         ::testing::Values(std::pair<int, bool>{1280, false}, std::pair<int, bool>{360, false},
                                           std::pair<int, bool>{1280, true}, std::pair<int, bool>{360, true}),
                         [](const auto& info) {
                           return std::string(info.param.second ? "dark" : "light") + std::to_string(info.param.first);
                         });

}  // namespace
}  // namespace sorvani::testing
