// Two learners on one desktop, through real input against tools/dev-backend: the first does a
// reading, a Sprachbausteine and a writing exercise, and the dashboard shows all three once
// she goes home, without a refresh; she signs out, the second signs in, and no hub, history
// or dashboard of his shows anything of hers. SORVANI_SHOTS=<dir> keeps screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

struct Learner {
  const char* email;
  const char* password;
  const char* firstName;
};
constexpr Learner kAnna{"anna@sorvani.test", "Anna1234!", "Anna"};
constexpr Learner kBruno{"bruno@sorvani.test", "Bruno1234!", "Bruno"};

// The practice modules the first learner does, as the hub and the dashboard name them.
struct Module {
  const char* card;   // on the practice hub
  const char* route;  // its hub
  const char* part;   // the card of part 1 on its hub (the name starts with it)
  const char* title;  // on the dashboard's list of attempts
};
const Module kReading{"ueben-card-lesen", "/reading", "Teil 1", "Lesen, Teil 1"};
const Module kSprachbausteine{"ueben-card-sprachbausteine", "/sprachbausteine", "Teil 1", "Sprachbausteine, Teil 1"};
const Module kWriting{"ueben-card-schreiben", "/writing", "Teil 1", "Schreiben, Teil 1"};

std::string controlsOf(const AppState& s) {
  std::string seen;
  for (const auto& c : s.controls) seen += "[" + c.id + "|" + c.name + "] ";
  return seen;
}

std::vector<std::string> textsWithId(const AppState& s, const std::string& id) {
  std::vector<std::string> out;
  for (const auto& t : s.texts)
    if (t.id == id) out.push_back(t.text);
  return out;
}

class ResetsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& l : {kAnna, kBruno})
      backend.post("/__dev/users",
                   {{"email", l.email}, {"password", l.password}, {"firstName", l.firstName}, {"emailVerified", true}});
    app = startApp(backend, Start::signedOut);
  }

  // Practice hub → the module's hub (its part list loaded).
  void openHub(const Module& m) {
    app->click("Üben");
    ASSERT_TRUE(app->waitRoute("/ueben"));
    ASSERT_TRUE(runStep(*app, m.card));
    ASSERT_TRUE(app->waitRoute(m.route, 20s)) << "on " << app->state().route;
    ASSERT_TRUE(partCard(m)) << "no card " << m.part << " among " << controlsOf(app->state());
    app->waitStill(5s, 300ms);
  }
  std::optional<Control> partCard(const Module& m) {
    std::optional<Control> card;
    app->waitFor(
        [&](const AppState& s) {
          for (const auto& c : s.controls)
            if (c.name == m.part || c.name.rfind(std::string(m.part) + " :", 0) == 0) {
              card = c;
              return true;
            }
          return false;
        },
        20s);
    return card;
  }
  // The module's hub → part 1's configuration page with its history.
  void openPart(const Module& m) {
    openHub(m);
    if (HasFatalFailure()) return;
    app->click(*partCard(m));
    ASSERT_TRUE(app->waitControl("Übung starten", 20s));
    app->waitStill(5s, 300ms);
  }
  // On a result page: back to the part's page, whose history lists the attempt.
  void leaveResultForHistory(const std::string& configRoute) {
    app->click("practice-result-leave");
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return routeStarts(s, configRoute); }, 10s));
    ASSERT_TRUE(app->waitControl("zr-attempt-tile", 20s)) << "the attempt is not in the history";
  }

  void doReading() {
    openPart(kReading);
    if (HasFatalFailure()) return;
    app->click("Übung starten");
    ASSERT_TRUE(app->waitControl("card-1", 20s));
    app->waitStill(5s, 300ms);
    app->click("card-1");
    app->click("card-A");
    ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Auswahl: A"); }, 5s));
    app->click("Antworten prüfen");
    ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
    app->click("Speichern und beenden");
    ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/result"); }, 20s));
    ASSERT_TRUE(app->waitControl("practice-result-leave", 20s));
    leaveResultForHistory("/reading/config");
  }

  void doSprachbausteine() {
    openPart(kSprachbausteine);
    if (HasFatalFailure()) return;
    app->click("Übung starten");
    ASSERT_TRUE(app->waitControl("gap-1", 20s));
    app->waitStill(5s, 300ms);
    app->click("gap-1");
    std::optional<Control> choice;
    ASSERT_TRUE(app->waitFor(
        [&](const AppState& s) {
          for (const auto& c : s.controls)
            if (c.area == "popup" && c.id == "gap-1-choice-a") choice = c;
          return choice.has_value();
        },
        5s))
        << "the choices did not open";
    app->clickAt(choice->rect.cx(), choice->rect.cy());
    app->waitStill(3s, 200ms);
    app->click("Antworten prüfen");
    ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
    app->click("Speichern und beenden");
    ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/sprachbausteine/result"); }, 20s));
    ASSERT_TRUE(app->waitControl("practice-result-leave", 20s));
    leaveResultForHistory("/sprachbausteine/config");
  }

  void doWriting() {
    openPart(kWriting);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(runStep(*app, "Übung starten"));
    ASSERT_TRUE(app->waitControl("prep-handle-0", 20s));
    ASSERT_TRUE(runStep(*app, "Weiter"));
    ASSERT_TRUE(app->waitControl("writing-text", 20s));
    app->waitStill(5s, 300ms);
    app->click("writing-text");
    ASSERT_TRUE(app->waitFocus("writing-text"));
    app->type("Liebe Ilka, vielen Dank für die Einladung. Ich komme gern und bringe einen Salat mit. Viele Grüße");
    app->click("writing-submit");
    ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/writing/config"); }, 20s));
    // The correction comes back in a moment and joins the history.
    ASSERT_TRUE(app->waitControl("zr-attempt-tile", 30s)) << "the corrected text is not in the history";
  }

  // Home through the navigation: the dashboard's attempts in their order, once `rows` show.
  std::vector<std::string> dashboardAttempts(std::size_t rows) {
    app->click("Startseite");
    EXPECT_TRUE(app->waitRoute("/home"));
    std::vector<std::string> titles;
    app->waitFor(
        [&](const AppState& s) {
          titles.clear();
          for (std::size_t i = 0; i < 5; ++i)
            if (const Control* c = s.find("home-attempt-" + std::to_string(i))) titles.push_back(c->name);
          return titles.size() == rows && (rows > 0 || s.findText("Noch keine Versuche"));
        },
        20s);
    app->waitStill(5s, 300ms);
    return titles;
  }

  // The module's hub shows no progress, and part 1's history no attempt.
  void expectNothingOn(const Module& m) {
    SCOPED_TRACE(m.route);
    openHub(m);
    if (HasFatalFailure()) return;
    for (const auto& p : textsWithId(app->state(), "zr-progress-percent")) EXPECT_EQ(p, "0%") << "on the hub";
    app->shot(std::string("resets_second_learner_hub_") + (m.route + 1));
    app->click(*partCard(m));
    ASSERT_TRUE(app->waitControl("Übung starten", 20s));
    EXPECT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Keine Versuche aufgezeichnet"); }, 20s));
    app->waitStill(5s, 300ms);
    EXPECT_EQ(app->state().find("zr-attempt-tile"), nullptr) << "the history shows an attempt of the first learner";
  }

  DevBackend backend;
  std::unique_ptr<RealApp> app;
};

TEST_F(ResetsE2eTest, ThreeExercisesReachTheDashboardAndNothingOfThemTheNextLearner) {
  signInFromWelcome(*app, kAnna.email, kAnna.password);
  if (HasFatalFailure()) return;
  EXPECT_EQ(dashboardAttempts(0), std::vector<std::string>{}) << "a new learner's dashboard";

  // After each exercise the dashboard, loaded before it, shows it without a refresh.
  doReading();
  if (HasFatalFailure()) return;
  EXPECT_EQ(dashboardAttempts(1), (std::vector<std::string>{kReading.title}));
  doSprachbausteine();
  if (HasFatalFailure()) return;
  EXPECT_EQ(dashboardAttempts(2), (std::vector<std::string>{kSprachbausteine.title, kReading.title}));
  doWriting();
  if (HasFatalFailure()) return;
  // The skills as the back end scored the three attempts.
  EXPECT_EQ(dashboardAttempts(3), (std::vector<std::string>{kWriting.title, kSprachbausteine.title, kReading.title}));
  app->shot("resets_dashboard_after_three");
  const AppState home = app->state();
  EXPECT_TRUE(home.findText("1 Tage in Folge · Rekord 1"));
  std::map<std::string, int> scores;
  for (const auto& r : backend.get("/__dev/progress?email=" + std::string(kAnna.email)))
    scores[r.value("skill", "")] = r.value("score", -1);
  EXPECT_EQ(scores.size(), 3u);
  EXPECT_EQ(scores["lesen"], 20) << "one of five texts matched";
  EXPECT_EQ(scores["sprachbausteine"], 17) << "one of six gaps filled";
  const auto values = textsWithId(home, "home-skill-value");
  for (const auto& [skill, score] : scores)
    EXPECT_NE(std::find(values.begin(), values.end(), std::to_string(score) + " %"), values.end())
        << skill << " " << score << " % is not among the skills shown";

  // Signed out, and in as the second learner.
  app->click("zr-sidebar-sign-out");
  ASSERT_TRUE(app->waitRoute("/", 20s));
  signInFromWelcome(*app, kBruno.email, kBruno.password);
  if (HasFatalFailure()) return;
  EXPECT_EQ(dashboardAttempts(0), std::vector<std::string>{}) << "the second learner's dashboard";
  EXPECT_TRUE(app->state().findText("0 Tage in Folge · Rekord 0"));
  for (const auto* m : {&kReading, &kSprachbausteine, &kWriting}) {
    expectNothingOn(*m);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace sorvani::testing
