// The speaking module through real input: from the practice hub to a part's configuration,
// the exercise with "Ich bin bereit" and the 3-2-1, and the refusal of the live session on
// this desktop (its message shown, the page closed, nothing sent to the back end).

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class SpeakingE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  static bool liveRequestSent() {
    for (auto& r : backend->requests())
      if (r["path"].get<std::string>().rfind("/api/speaking/live", 0) == 0) return true;
    return false;
  }

  static inline DevBackend* backend = nullptr;
};

// The card whose label contains `text` (the hub's cards read "Teil N : <title>").
std::optional<Control> cardWith(RealApp& app, const std::string& text) {
  std::optional<Control> found;
  app.waitFor([&](const AppState& s) {
    for (const auto& c : s.controls)
      if (c.name.find(text) != std::string::npos || c.text.find(text) != std::string::npos) {
        found = c;
        return true;
      }
    return false;
  });
  return found;
}

const char* kWebOnly =
    "Vessa-Live-Audio ist vorerst in der Web-App verfügbar. Nutzen Sie den Browser oder Teile / einen Partner.";

TEST_F(SpeakingE2eTest, AnExerciseRunsUpToTheCountdownAndTheLiveRefusalClosesIt) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  ASSERT_TRUE(app->scrollIntoView("ueben-card-sprechen"));
  app->click("ueben-card-sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking"));
  // The card title is the topic without its "Aufgabe:" prefix.
  auto card = cardWith(*app, "Ein Abschiedsfest");
  ASSERT_TRUE(card) << app->state().raw.dump().substr(0, 2000);
  EXPECT_EQ(card->name.find("Aufgabe"), std::string::npos);
  app->click(*card);
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  ASSERT_TRUE(app->waitControl("Training"));
  app->click("Training");
  ASSERT_TRUE(app->scrollIntoView("Übung starten"));
  app->click("Übung starten");
  ASSERT_TRUE(app->waitRoute("/speaking/exercise?type=1"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.findText("Punkte zu behandeln"); }));
  ASSERT_TRUE(app->scrollIntoView("Ich bin bereit"));
  app->click("Ich bin bereit");
  // The 3-2-1 is drawn (no control to read); the page stays on it for three seconds.
  EXPECT_FALSE(app->waitFor([](const AppState& s) { return s.route != "/speaking/exercise?type=1"; }, 2s));
  // After 3-2-1 the live start is refused: its text as an error notice, and the page closes.
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.snack.find(kWebOnly) != std::string::npos; }, 10s))
      << app->state().snack;
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=1"));
  EXPECT_FALSE(liveRequestSent());
  // Training was kept for this part: back on the page it is still chosen.
  auto training = app->waitControl("Training");
  ASSERT_TRUE(training);
  EXPECT_EQ(training->active, std::optional<bool>(true));
}

TEST_F(SpeakingE2eTest, TheSpeakingPagesAtTheNarrowestWidth) {
  auto app = startApp(*backend, Start::signedIn, 360, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  ASSERT_TRUE(app->scrollIntoView("ueben-card-sprechen"));
  app->click("ueben-card-sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking"));
  auto card = cardWith(*app, "Über ein Thema");
  ASSERT_TRUE(card);
  app->shot("speaking_hub_360");
  ASSERT_TRUE(app->scrollIntoView("Teil 3 : Über ein Thema sprechen"));
  app->click("Teil 3 : Über ein Thema sprechen");
  ASSERT_TRUE(app->waitRoute("/speaking/config?type=3"));
  app->shot("speaking_config_360");
}

}  // namespace
}  // namespace sorvani::testing
