// Links opened while the app runs, as the desktop opens them (the desktop entry's Exec line
// with the link for %u): the start hands the link to the running app and ends, the link's
// page opens in the running window, and nothing the running app stored is lost.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

namespace fs = std::filesystem;

// The app's processes: this test's children whose HOME is the app's own home directory.
std::vector<pid_t> appProcesses(const fs::path& home) {
  std::vector<pid_t> out;
  const std::string want = "HOME=" + home.string();
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream statFile(it->path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid != ::getpid() || state == "Z") continue;
    std::ifstream envFile(it->path() / "environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(envFile)), {});
    std::istringstream vars(env);
    for (std::string v; std::getline(vars, v, '\0');)
      if (v == want) out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

// The keys of the app's preference file as it is on disk now.
std::set<std::string> storedKeys(const RealApp& app) {
  std::ifstream in(app.home() / ".local/share/sorvani/preferences.json");
  auto j = nlohmann::json::parse(in, nullptr, false);
  std::set<std::string> keys;
  if (j.is_object())
    for (auto& [k, v] : j.items()) keys.insert(k);
  return keys;
}

std::vector<std::string> missing(const std::set<std::string>& want, const std::set<std::string>& have) {
  std::vector<std::string> out;
  for (const auto& k : want)
    if (!have.count(k)) out.push_back(k);
  return out;
}

class LinksE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }
  static inline DevBackend* backend = nullptr;
};

TEST_F(LinksE2eTest, AResetOrVerificationLinkOpenedWhileTheAppRunsOpensInItsWindow) {
  auto r = backend->request("POST", "/api/auth/register",
                            {{"firstName", "Kira"},
                             {"lastName", "Keller"},
                             {"email", "kira@sorvani.test"},
                             {"password", "Kira2024!"},
                             {"level", "B1"}});
  ASSERT_EQ(r.status, 201);
  const auto token = backend->get("/__dev/auth/tokens?email=kira@sorvani.test")["verificationToken"].get<std::string>();

  auto app = startApp(*backend, Start::signedOut);
  ASSERT_EQ(appProcesses(app->home()).size(), 1u);
  EXPECT_EQ(app->openLink("zarn://reset-password"), 0);
  ASSERT_TRUE(app->waitRoute("/reset-password"));
  EXPECT_EQ(appProcesses(app->home()).size(), 1u);

  // The mailed link verifies the new learner and signs her in, in the same window.
  EXPECT_EQ(app->openLink("zarn://verify-email?token=" + token), 0);
  ASSERT_TRUE(app->waitRoute("/home", 20s));
  EXPECT_EQ(backend->requests("/api/auth/verify-email").size(), 1u);
  EXPECT_EQ(appProcesses(app->home()).size(), 1u);
}

TEST_F(LinksE2eTest, LinksOpenedAgainAndAgainWhileTheLearnerWorksLoseNothingStored) {
  auto app = startApp(*backend, Start::signedIn);
  app->waitStill();
  std::set<std::string> stored;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The learner moves on (the pages store what they keep), then a link comes in.
    app->click("zr-sidebar-item-" + std::to_string(1 + round));
    app->waitStill();
    ASSERT_TRUE(app->waitFor([&](const AppState&) { return missing(stored, storedKeys(*app)).empty(); }, 5s));
    stored = storedKeys(*app);
    ASSERT_FALSE(stored.empty());
    const std::string room = "5f0c7d1e-2b3a-4c5d-8e9f-00000000000" + std::to_string(round);
    EXPECT_EQ(app->openLink("zarn://speaking-peer/join?roomId=" + room), 0);
    EXPECT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/speaking-peer/join"); }))
        << app->state().route;
    app->waitStill();
    EXPECT_EQ(appProcesses(app->home()).size(), 1u);
    EXPECT_EQ(missing(stored, storedKeys(*app)), std::vector<std::string>{});
  }
  // And after the app has ended and started again.
  app->restart();
  ASSERT_TRUE(app->waitRoute("/home"));
  EXPECT_EQ(missing(stored, storedKeys(*app)), std::vector<std::string>{});
}

// A verification or reset link handed over while the learner works on a timed exercise or an
// exam-day block: the page stays with what the learner typed or chose, the learner is told, and
// the link opens once the learner has left the page (here by handing the work in).
TEST_F(LinksE2eTest, ALinkHandedOverWhileTheLearnerWorksWaitsUntilThePageIsLeft) {
  constexpr const char* kText = "Liebe Ilka, vielen Dank für die Einladung. Ich komme gern. Viele Grüße";
  constexpr const char* kWaits = "Der Link öffnet sich, sobald Sie diese Übung verlassen haben.";
  auto typedText = [](const AppState& s) {
    const Control* c = s.find("writing-text");
    return c ? c->text : std::string("<no answer field>");
  };
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));

  // An exam-day block with an answer chosen.
  auto clickWhenShown = [&](const std::string& id) {
    ASSERT_TRUE(app->waitControl(id)) << id;
    app->scrollIntoView(id);
    app->click(id);
  };
  auto answered = [](const AppState& s) {
    for (const auto& t : s.texts)
      if (t.id == "exam-save-strip-count") return t.text;
    return std::string();
  };
  app->click("Prüfungstag");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  clickWhenShown("exam-session-action-sess-open");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/exam-day/attempt/"); }));
  clickWhenShown("exam-block-open-LESEN_SPRACHBAUSTEINE");
  clickWhenShown("exam-dialog-primary");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return s.route.find("/block/") != std::string::npos; }));
  ASSERT_TRUE(app->waitControl("exam-block-submit", 20s));
  const std::string block = app->state().route;
  clickWhenShown("card-2");
  clickWhenShown("card-B");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return answered(s) == "1 beantwortet"; }));

  EXPECT_EQ(app->openLink("zarn://reset-password"), 0);
  EXPECT_TRUE(app->waitFor([&](const AppState& s) { return s.snack == kWaits; }, 10s)) << app->state().snack;
  app->waitStill();
  EXPECT_EQ(app->state().route, block);
  EXPECT_EQ(answered(app->state()), "1 beantwortet");

  clickWhenShown("exam-block-submit");
  clickWhenShown("exam-dialog-primary");  // confirm
  ASSERT_TRUE(app->waitFor(
      [](const AppState& s) {
        for (const auto& t : s.texts)
          if (t.id == "exam-dialog-title" && t.text == "Block abgegeben") return true;
        return false;
      },
      15s));
  // Handed in, but still on the block until the notice is closed.
  EXPECT_EQ(app->state().route, block);
  app->click("exam-dialog-primary");
  ASSERT_TRUE(app->waitRoute("/home", 20s)) << "on " << app->state().route;
  const auto subs = backend->get("/__dev/examday/state")["submissions"];
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]["answers"]["LESEN_1"]["2"], "B");

  // Reading, a text matched to a heading.
  ASSERT_TRUE(startReadingPartOne(*app)) << "on " << app->state().route;
  const std::string reading = app->state().route;
  app->click("card-1");
  app->click("card-A");
  app->waitStill(3s, 200ms);
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, "Auswahl: A"); }, 5s));

  EXPECT_EQ(app->openLink("zarn://reset-password"), 0);
  EXPECT_TRUE(app->waitFor([&](const AppState& s) { return s.snack == kWaits; }, 10s)) << app->state().snack;
  app->waitStill();
  EXPECT_EQ(app->state().route, reading);
  EXPECT_TRUE(showsText(app->state(), "Auswahl: A"));

  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitRoute("/home", 20s)) << "on " << app->state().route;
  EXPECT_EQ(backend->requests("/api/reading/submit").size(), 1u);

  // Timed writing, a text typed.
  for (const std::string step : {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail"})
    ASSERT_TRUE(runStep(*app, step)) << "on " << app->state().route;
  ASSERT_TRUE(app->waitRoute("/writing/config?type=1", 20s));
  ASSERT_TRUE(runStep(*app, "Übung starten"));
  ASSERT_TRUE(app->waitRoute("/writing/prep?timed=true&type=1", 20s));
  ASSERT_TRUE(app->waitControl("prep-handle-0", 20s));
  ASSERT_TRUE(runStep(*app, "Weiter"));
  const std::string exercise = "/writing/exercise?timed=true&type=1";
  ASSERT_TRUE(app->waitRoute(exercise, 20s));
  if (app->state().find("Ihr Text")) app->click("Ihr Text");
  app->click("writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  app->type(kText);
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return typedText(s) == kText; }, 10s));

  EXPECT_EQ(app->openLink("zarn://verify-email?token=abc"), 0);
  EXPECT_TRUE(app->waitFor([&](const AppState& s) { return s.snack == kWaits; }, 10s)) << app->state().snack;
  app->waitStill();
  app->shot("links_waiting_on_writing");
  EXPECT_EQ(app->state().route, exercise);
  EXPECT_EQ(typedText(app->state()), kText);
  EXPECT_EQ(backend->requests("/api/auth/verify-email").size(), 0u);
  // A second link while the first waits: still on the page.
  EXPECT_EQ(app->openLink("zarn://reset-password"), 0);
  app->waitStill();
  EXPECT_EQ(app->state().route, exercise);
  EXPECT_EQ(typedText(app->state()), kText);
  // A room's join link waits the same way.
  const std::string room = "c89be56d-d3f7-4b70-bfdb-a70707b2c0ed";
  EXPECT_EQ(app->openLink("zarn://speaking-peer/join?roomId=" + room), 0);
  app->waitStill();
  EXPECT_EQ(app->state().route, exercise);
  EXPECT_EQ(typedText(app->state()), kText);

  // Handed in, the text reaches the server whole; then the newest link opens.
  app->click("writing-submit");
  ASSERT_TRUE(app->waitRoute("/speaking-peer/join?roomId=" + room, 20s)) << "on " << app->state().route;
  const auto submits = backend->requests("/api/writing/submit");
  ASSERT_EQ(submits.size(), 1u);
  EXPECT_EQ(submits[0]["body"]["content"], kText);
}

}  // namespace
}  // namespace sorvani::testing
