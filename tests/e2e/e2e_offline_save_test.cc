// Saving while the back end is gone, in every module that sends an attempt, through real
// input: the learner reaches the action, the back end stops, the press fails with the
// server's error and the page stays; the offline banner says the answers are kept and sent
// later; a second press while offline queues a second attempt of its own. The back end comes
// back: the queued attempts are sent by themselves, and a press now is a submission of its
// own that goes through and leaves the page, never "no connection".

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

constexpr const char* kServerGone = "Server nicht erreichbar. Versuchen Sie es später erneut.";
constexpr const char* kOfflineBanner =
    "Du bist offline – deine Antworten bleiben gespeichert und werden gesendet, sobald die Verbindung zurück ist.";

std::string controlsOf(const AppState& s) {
  std::string seen;
  for (const auto& c : s.controls) seen += "[" + c.id + "|" + c.name + "] ";
  return seen;
}

// Any text that speaks of a missing connection ("Keine Verbindung…").
bool saysNoConnection(const AppState& s) {
  for (const auto& t : s.texts)
    if (t.text.find("Keine Verbindung") != std::string::npos) return true;
  return false;
}

void openPart(RealApp& app, const std::string& moduleCard, const std::string& partTitle, bool training) {
  app.click("Üben");
  ASSERT_TRUE(app.waitRoute("/ueben"));
  app.click(moduleCard);
  std::optional<Control> card;
  ASSERT_TRUE(app.waitFor(
      [&](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.area == "page" && (c.name == partTitle || c.name.rfind(partTitle + " :", 0) == 0)) {
            card = c;
            return true;
          }
        return false;
      },
      20s))
      << controlsOf(app.state());
  app.waitStill(5s, 300ms);
  app.click(*card);
  ASSERT_TRUE(app.waitControl("Übung starten", 20s));
  app.waitStill(5s, 300ms);
  if (training) app.click("zr-mode-practice");
  app.click("Übung starten");
}

struct Module {
  const char* name;
  const char* endpoint;  // where the attempt goes
  // From the dashboard to the press that sends the attempt; its control's name.
  std::function<void(RealApp&)> reach;
  const char* action;
  // Where the app is once the attempt went through.
  std::function<bool(const AppState&)> done;
};

const Module kModules[] = {
    {"reading", "/api/reading/submit",
     [](RealApp& app) {
       openPart(app, "ueben-card-lesen", "Teil 1", false);
       ASSERT_TRUE(app.waitControl("card-1", 20s));
       app.waitStill(5s, 300ms);
       app.click("card-1");
       app.click("card-A");
       ASSERT_TRUE(app.waitFor([](const AppState& s) { return showsText(s, "Auswahl: A"); }, 5s));
       app.click("Antworten prüfen");
       ASSERT_TRUE(app.waitControl("Speichern und beenden", 5s));
     },
     "Speichern und beenden", [](const AppState& s) { return routeStarts(s, "/reading/result"); }},
    {"sprachbausteine", "/api/sprachbausteine/submit",
     [](RealApp& app) {
       openPart(app, "ueben-card-sprachbausteine", "Teil 1", false);
       ASSERT_TRUE(app.waitControl("gap-1", 20s));
       app.waitStill(5s, 300ms);
       app.click("Antworten prüfen");
       ASSERT_TRUE(app.waitControl("Speichern und beenden", 5s));
     },
     "Speichern und beenden", [](const AppState& s) { return routeStarts(s, "/sprachbausteine/result"); }},
    // The listening check is what sends the attempt; the review follows it.
    {"listening", "/api/listening/submit",
     [](RealApp& app) {
       openPart(app, "ueben-card-hoeren", "Teil 1", true);
       ASSERT_TRUE(app.waitControl("listening-answer-q1-+", 30s)) << controlsOf(app.state());
       app.waitStill(5s, 300ms);
       app.click("listening-answer-q1-+");
       app.waitStill(3s, 200ms);
     },
     "Antworten prüfen", [](const AppState& s) { return s.find("Antworten speichern") != nullptr; }},
    {"writing", "/api/writing/submit",
     [](RealApp& app) {
       openPart(app, "ueben-card-schreiben", "Teil 1", true);
       ASSERT_TRUE(app.waitFor([](const AppState& s) { return routeStarts(s, "/writing/"); }, 20s));
       if (app.waitControl("Weiter", 10s)) app.click("Weiter");
       ASSERT_TRUE(app.waitFor([](const AppState& s) { return routeStarts(s, "/writing/exercise"); }, 20s))
           << app.state().route;
       app.waitStill(5s, 300ms);
       if (app.state().find("Ihr Text")) app.click("Ihr Text");
       app.click("writing-text");
       ASSERT_TRUE(app.waitFocus("writing-text"));
       app.type("Liebe Ilka, vielen Dank für die Einladung. Ich komme gern. Viele Grüße");
     },
     "writing-submit", [](const AppState& s) { return routeStarts(s, "/writing/config"); }},
};

void PrintTo(const Module& m, std::ostream* os) { *os << m.name; }

class OfflineSaveE2eTest : public ::testing::TestWithParam<Module> {
 protected:
  // Accounts and tokens on disk, so that the session outlives the back end's restart.
  static void SetUpTestSuite() {
    dataDir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("sorvani-offline-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*dataDir);
    backend = new DevBackend({"--data-dir", dataDir->string()});
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
    std::filesystem::remove_all(*dataDir);
    delete dataDir;
  }
  void SetUp() override {
    backend->start();
    backend->reset();
    app = startApp(*backend, Start::signedIn);
  }
  std::set<std::string> sentIds() {
    std::set<std::string> ids;
    for (const auto& r : backend->requests(GetParam().endpoint))
      if (r["body"].is_object()) ids.insert(r["body"].value("attemptId", ""));
    return ids;
  }
  static inline DevBackend* backend = nullptr;
  static inline std::filesystem::path* dataDir = nullptr;
  std::unique_ptr<RealApp> app;
};

TEST_P(OfflineSaveE2eTest, AFailedSaveIsQueuedSentLaterAndASecondPressGoesThrough) {
  const Module& m = GetParam();
  m.reach(*app);
  if (HasFatalFailure()) return;
  const std::string route = app->state().route;

  backend->stop();
  // The reachability check notices within its interval; the banner says what happens.
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, kOfflineBanner); }, 30s))
      << "no offline banner on " << app->state().route;
  app->click(m.action);
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, kServerGone); }, 15s))
      << "the failed press said nothing";
  app->waitStill(3s, 200ms);
  EXPECT_EQ(app->state().route, route) << "the page was left although nothing was sent";
  EXPECT_TRUE(app->state().find(m.action)) << "the press cannot be repeated";
  app->shot(std::string("offline_save_failed_") + m.name);
  // Pressed again while still offline: a second attempt of its own waits beside the first.
  app->click(m.action);
  app->waitStill(5s, 500ms);
  EXPECT_TRUE(app->waitFor(
      [&](const AppState& s) {
        const Control* c = s.find(m.action);
        return c && c->sensitive;
      },
      15s))
      << "the second press never ended";

  // Back again: both queued attempts go out by themselves, each once.
  backend->start();
  std::set<std::string> replayed;
  const bool both = app->waitFor(
      [&](const AppState&) {
        replayed = sentIds();
        return replayed.size() >= 2;
      },
      40s);
  EXPECT_TRUE(both) << "sent after the return: " << replayed.size() << " attempt(s)";
  EXPECT_EQ(backend->requests(m.endpoint).size(), replayed.size()) << "a queued attempt was sent twice";
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return !showsText(s, kOfflineBanner); }, 20s));

  // A second press while online is a submission of its own, and it goes through.
  app->click(m.action);
  bool noConnection = false;
  const bool done = app->waitFor(
      [&](const AppState& s) {
        noConnection = noConnection || saysNoConnection(s);
        return m.done(s);
      },
      20s);
  EXPECT_TRUE(done) << "still on " << app->state().route << ": " << controlsOf(app->state());
  EXPECT_FALSE(noConnection) << "the app spoke of no connection while online";
  const std::set<std::string> all = sentIds();
  EXPECT_EQ(all.size(), replayed.size() + 1) << "the press online was not a submission of its own";
  app->shot(std::string("offline_save_sent_") + m.name);
}

INSTANTIATE_TEST_SUITE_P(Modules, OfflineSaveE2eTest, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvani::testing
