// Exam day through real input against tools/dev-backend: the day's session, a block started
// after confirming, answers in Lesen, Sprachbausteine and Schreiben, autosave seen by the
// back end, the save strip while the back end is gone and back, the hand-in, the listening
// block's lead-in and first play, the oral part, the released result and the notifications;
// and answers that outlive an app killed (SIGKILL) at random moments while the learner types.

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/e2e_flows.h"

// Xlib's error handler hook, declared here: <X11/Xlib.h> defines macros (None, Bool) that
// break gtest's headers.
extern "C" {
struct _XDisplay;
using XErrorHandlerFn = int (*)(struct _XDisplay*, void*);
XErrorHandlerFn XSetErrorHandler(XErrorHandlerFn handler);
}

namespace sorvani::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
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

// Whether the app answers its state probe; false once it is gone.
bool answers(RealApp& app) {
  try {
    app.state();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// SIGKILL: nothing of the app runs on (no flush, no handler), as when the power goes.
void killApp(RealApp& app) {
  const auto pids = appProcesses(app.home());
  ASSERT_FALSE(pids.empty()) << "no app process under " << app.home();
  for (pid_t p : pids) ::kill(p, SIGKILL);
  for (int i = 0; i < 100 && answers(app); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(answers(app));
}

// The driver's input sync writes a property on the app's window; once the app is killed that
// window is gone and the X server answers BadWindow, which would end this process.
class IgnoreXErrors {
 public:
  IgnoreXErrors() : previous_(XSetErrorHandler([](struct _XDisplay*, void*) { return 0; })) {}
  ~IgnoreXErrors() { XSetErrorHandler(previous_); }
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  XErrorHandlerFn previous_;
};

int wordsIn(const std::string& text) {
  std::istringstream in(text);
  int n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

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
  // From home: a new attempt with its first two blocks handed in and the writing block started.
  std::string openWritingBlock(RealApp& app) {
    auto attemptId = openAttempt(app);
    startBlock(app, "LESEN_SPRACHBAUSTEINE", true);
    handIn(app);
    startBlock(app, "HOEREN", true);
    handIn(app);
    startBlock(app, "SCHREIBEN", true);
    return attemptId;
  }
  void useDarkTheme(RealApp& app) {
    app.click("Profil");
    ASSERT_TRUE(app.waitRoute("/reglages"));
    clickWhenShown(app, "reglages-theme");
    clickWhenShown(app, "settings-theme-sheet-1");
    app.waitStill();
  }
  // A gap's drop-down: its menu is a window of its own, so the choice is made with the keys.
  void choose(RealApp& app, const std::string& gap, int nth, const std::string& shown) {
    clickWhenShown(app, "gap-" + gap);
    app.waitStill();
    for (int i = 0; i < nth; ++i) app.key("Down");
    app.key("Return");
    ASSERT_TRUE(app.waitControl("Lücke " + gap + ": " + shown)) << gap;
  }
  // From the dashboard to the oral part of a new attempt.
  void openOralPart(RealApp& app, std::string& attemptId) {
    ASSERT_TRUE(app.waitRoute("/home"));
    attemptId = openAttempt(app);
    clickWhenShown(app, "exam-attempt-speaking");
    ASSERT_TRUE(app.waitRoute("/exam-day/attempt/" + attemptId + "/speaking"));
  }
  // The reading block started and its first answer saved; then the server's clock runs past
  // the block's 90 minutes and the next answer's save is refused as closed.
  void runPastTheBlocksTime(RealApp& app) {
    startBlock(app, "LESEN_SPRACHBAUSTEINE", true);
    clickWhenShown(app, "card-1");
    clickWhenShown(app, "card-A");
    ASSERT_TRUE(app.waitFor(
        [&](const AppState&) {
          auto a = lastSave("LESEN_SPRACHBAUSTEINE");
          return a.is_object() && a.value("LESEN_1", Json::object()).value("1", "") == "A";
        },
        20s));
    backend->post("/__dev/examday/config", Json{{"clockOffsetMs", 91 * 60 * 1000}});
    clickWhenShown(app, "card-2");
    clickWhenShown(app, "card-B");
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
  ASSERT_TRUE(app->waitFor(
      [&](const AppState&) {
        auto a = lastSave("LESEN_SPRACHBAUSTEINE");
        return a.is_object() && a.value("SPRACHBAUSTEINE_1", Json::object()).value("1", "") == "a";
      },
      20s));
  EXPECT_EQ(lastSave("LESEN_SPRACHBAUSTEINE")["LESEN_1"]["1"], "A");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Gespeichert"));

  // The back end goes away: the strip says the answers wait on this device; then it comes back.
  backend->fault(Json{{"pathPrefix", "/api/exams/"}, {"drop", true}});
  choose(*app, "2", 2, "denn");
  ASSERT_TRUE(
      waitText(*app, "exam-save-strip-text", "Auf diesem Gerät gespeichert, wird bei Verbindung gesendet", 20s));
  app->shot("exam_day_block_pending");
  backend->del("/__dev/faults");
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Gespeichert", 30s));
  EXPECT_EQ(lastSave("LESEN_SPRACHBAUSTEINE")["SPRACHBAUSTEINE_1"]["2"], "b");
  handIn(*app);

  // Hören: the lead-in counts down, then the first part is granted and played.
  startBlock(*app, "HOEREN", true);
  ASSERT_TRUE(app->waitFor(
      [&](const AppState& s) { return textOf(s, "exam-hoeren-status").rfind("Teil 1 beginnt in", 0) == 0; }));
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
  ASSERT_TRUE(app->waitFor(
      [&](const AppState&) {
        auto a = lastSave("SCHREIBEN");
        return a.is_object() &&
               a.value("SCHREIBEN_1", Json::object()).value("text", "") == "Sehr geehrte Damen und Herren";
      },
      20s));
  app->shot("exam_day_block_schreiben");
  handIn(*app);

  // Every block handed in: the oral part, then the result.
  clickWhenShown(*app, "exam-attempt-speaking");
  ASSERT_TRUE(app->waitRoute("/exam-day/attempt/" + attemptId + "/speaking"));
  clickWhenShown(*app, "exam-speaking-text");
  // This desktop has no speech recognition: typed input, never the microphone.
  EXPECT_FALSE(app->state().find("exam-speaking-mic"));
  ASSERT_TRUE(app->waitFocus("exam-speaking-text"));
  app->type("Ich heiße Mara und wohne in Leipzig.");
  clickWhenShown(*app, "exam-speaking-send");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary")) << "snack: " << app->state().snack;
  app->click("exam-dialog-primary");
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/examday/state")["speaking"].size() == 1; }));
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

// Every change is sent once: each answer given through real input, five seconds after the
// last change, makes one save request, never two at once; leaving the block sends nothing
// that was sent already.
// A session list grown to megabytes: the page shows one page of cards, and the learner's
// click on "more" adds the next page below them.
TEST_F(ExamDayE2eTest, AGrownSessionListShowsAPageAndMoreAddsTheNext) {
  backend->fault({{"pathPrefix", "/api/exams/sessions"}, {"grow", 3'500'000}});
  auto app = startApp(*backend, Start::signedIn);
  auto sessionControls = [](const AppState& s) {
    std::size_t n = 0;
    for (const auto& c : s.controls) n += c.id.rfind("exam-session-", 0) == 0;
    return n;
  };
  app->click("Prüfungstag");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  ASSERT_TRUE(app->waitControl("exam-day-more", 60s));
  app->waitStill();
  const std::size_t first = sessionControls(app->state());
  ASSERT_GT(first, 0u);
  ASSERT_TRUE(app->scrollIntoView("exam-day-more"));
  app->waitStill();
  app->click("exam-day-more");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return sessionControls(s) >= 2 * first; }, 20s))
      << sessionControls(app->state()) << " session controls after more, " << first << " before";
  EXPECT_NE(app->state().find("exam-day-more"), nullptr) << "the grown list has more than two pages";
}

// A released result whose lists are grown to megabytes: the page shows the learner's
// outcome and a page of section rows, and the learner's click on "more" adds the next page.
TEST_F(ExamDayE2eTest, AGrownResultShowsAPageOfSectionsAndMoreAddsTheNext) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openAttempt(*app);
  ASSERT_FALSE(attemptId.empty());
  for (const char* block : {"LESEN_SPRACHBAUSTEINE", "HOEREN", "SCHREIBEN"}) {
    startBlock(*app, block, true);
    handIn(*app);
  }
  backend->fault({{"path", "/api/exams/attempts/" + attemptId + "/result"}, {"grow", 3'500'000}});
  backend->post("/__dev/examday/release", Json{{"attemptId", attemptId}});
  clickWhenShown(*app, "exam-attempt-result");
  for (int i = 0; i < 10 && !app->state().find("exam-result-more-sections"); ++i) {
    if (app->state().find("exam-result-retry")) app->click("exam-result-retry");
    app->waitControl("exam-result-more-sections", 5s);
  }
  ASSERT_TRUE(app->waitControl("exam-result-more-sections", 30s));
  EXPECT_EQ(textOf(app->state(), "exam-result-written-points"), "52.5 / 75 Punkte");
  auto sectionRows = [](const AppState& s) {
    std::size_t n = 0;
    for (const auto& t : s.texts) n += t.text.find(" \u00b7 Teil ") != std::string::npos;
    return n;
  };
  app->waitStill();
  const std::size_t first = sectionRows(app->state());
  ASSERT_GT(first, 0u);
  ASSERT_TRUE(app->scrollIntoView("exam-result-more-sections"));
  app->waitStill();
  app->click("exam-result-more-sections");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return sectionRows(s) >= 2 * first; }, 20s))
      << sectionRows(app->state()) << " section rows after more, " << first << " before";
  EXPECT_NE(app->state().find("exam-result-more-sections"), nullptr) << "the grown list has more than two pages";
}

TEST_F(ExamDayE2eTest, EachAutosaveIsOneRequest) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openAttempt(*app);
  ASSERT_FALSE(attemptId.empty());
  startBlock(*app, "LESEN_SPRACHBAUSTEINE", true);
  const std::string path = "/api/exams/attempts/" + attemptId + "/blocks/LESEN_SPRACHBAUSTEINE/answers";
  auto saves = [&] { return backend->requests(path); };
  auto waitSaves = [&](std::size_t n) {
    return app->waitFor([&](const AppState&) { return saves().size() >= n; }, 20s);
  };
  clickWhenShown(*app, "card-1");
  clickWhenShown(*app, "card-A");
  ASSERT_TRUE(waitSaves(1));
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Gespeichert"));
  clickWhenShown(*app, "exam-part-chip-3");
  choose(*app, "1", 1, "für");
  ASSERT_TRUE(waitSaves(2));
  choose(*app, "2", 2, "denn");
  ASSERT_TRUE(waitSaves(3));
  ASSERT_TRUE(waitText(*app, "exam-save-strip-text", "Gespeichert"));
  // Long enough for a second round of any save to show.
  app->waitFor([](const AppState&) { return false; }, 7s);
  app->click("exam-block-page-back");
  app->waitFor([](const AppState&) { return false; }, 3s);
  const auto all = saves();
  std::string seen;
  for (const auto& r : all) seen += "\n  " + r["at"].get<std::string>() + " " + r["body"].dump();
  EXPECT_EQ(all.size(), 3u) << "saves:" << seen;
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_NE(all[i]["body"], all[i - 1]["body"]) << "the same answers sent twice:" << seen;
}

// The server's clock runs past the block's end while the learner works: the next save is
// refused as closed, and the page hands the block in by itself with what was saved in time.
TEST_F(ExamDayE2eTest, TheBlockHandsItselfInOnceTheServersTimeIsUp) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openAttempt(*app);
  runPastTheBlocksTime(*app);
  ASSERT_TRUE(waitText(*app, "exam-dialog-title", "Die Zeit ist abgelaufen", 30s))
      << "route " << app->state().route << ", snack " << app->state().snack;
  EXPECT_EQ(textOf(app->state(), "exam-dialog-message"),
            "Dieser Block war bereits geschlossen. Die rechtzeitig gespeicherten Antworten wurden abgegeben.");
  EXPECT_FALSE(app->state().find("exam-block-submit"));
  app->shot("exam_day_block_time_up");
  const auto submissions = backend->get("/__dev/examday/state")["submissions"];
  ASSERT_EQ(submissions.size(), 1u) << submissions.dump();
  EXPECT_EQ(submissions[0]["block"], "LESEN_SPRACHBAUSTEINE");
  EXPECT_EQ(submissions[0]["late"], true);
  EXPECT_EQ(submissions[0]["answers"]["LESEN_1"], (Json{{"1", "A"}}));

  app->click("exam-dialog-primary");
  ASSERT_TRUE(app->waitRoute("/exam-day/attempt/" + attemptId));
  // One hand-in, however many ticks saw the block closed.
  EXPECT_EQ(backend->get("/__dev/examday/state")["submissions"].size(), 1u);
}

// Milliseconds into the day of a request log's ISO time ("...T10:11:12.345Z").
long msOfDay(const std::string& iso) {
  const auto t = iso.find('T');
  return ((std::stol(iso.substr(t + 1, 2)) * 60 + std::stol(iso.substr(t + 4, 2))) * 60) * 1000 +
         std::lround(std::stod(iso.substr(t + 7, 6)) * 1000);
}

// A hand-in at time-up that keeps failing is tried again about every 5 s, with no longer waits
// in between, until the server takes it.
TEST_F(ExamDayE2eTest, AHandInAtTimeUpThatFailsIsTriedAgainEveryFiveSeconds) {
  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openAttempt(*app);
  const std::string submit = "/api/exams/attempts/" + attemptId + "/blocks/LESEN_SPRACHBAUSTEINE/submit";
  backend->fault(Json{{"path", submit}, {"method", "POST"}, {"times", 4}, {"status", 503}});
  runPastTheBlocksTime(*app);
  ASSERT_TRUE(waitText(*app, "exam-dialog-title", "Die Zeit ist abgelaufen", 60s))
      << "route " << app->state().route << ", snack " << app->state().snack;
  const auto tries = backend->requests(submit);
  ASSERT_EQ(tries.size(), 5u);
  for (std::size_t i = 1; i < tries.size(); ++i) {
    const long gap = msOfDay(tries[i]["at"].get<std::string>()) - msOfDay(tries[i - 1]["at"].get<std::string>());
    EXPECT_GE(gap, 4900) << "try " << i;
    EXPECT_LE(gap, 7500) << "try " << i;
  }
  EXPECT_EQ(backend->get("/__dev/examday/state")["submissions"].size(), 1u);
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
  ASSERT_TRUE(
      waitText(*app, "exam-save-strip-text", "Auf diesem Gerät gespeichert, wird bei Verbindung gesendet", 20s));
  ASSERT_NO_FATAL_FAILURE(killApp(*app));
  app->restart();
  backend->del("/__dev/faults");
  ASSERT_TRUE(app->waitRoute("/home", 30s));
  app->click("Prüfungstag");
  ASSERT_TRUE(app->waitRoute("/exam-day"));
  clickWhenShown(*app, "exam-session-action-sess-open");
  ASSERT_TRUE(routeStarts(*app, "/exam-day/attempt/"));
  startBlock(*app, "LESEN_SPRACHBAUSTEINE", false);
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count", "1 beantwortet"));
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return lastSave("LESEN_SPRACHBAUSTEINE")["LESEN_1"]["2"] == "B"; }, 20s));
  handIn(*app);
  auto subs = backend->get("/__dev/examday/state")["submissions"];
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]["answers"]["LESEN_1"]["2"], "B");
}

// Killed at random moments while typing in Schreiben: each round starts the app, opens the
// block, types sentences (the block autosaves 5 s after the last key) and is killed after a
// seeded random delay. Whatever the save strip showed as kept (on the device or on the server)
// and whatever the back end had must come back; the last life hands in once.
// SORVANI_KILL_SEED=<n> replays a run.
TEST_F(ExamDayE2eTest, TypingSurvivesKillsAtRandomMoments) {
  constexpr int kRounds = 5;
  const char* kKept = "Gespeichert";
  const char* kKeptHere = "Auf diesem Gerät gespeichert, wird bei Verbindung gesendet";
  const std::vector<std::string> sentences = {
      "Ich habe den Wasserkocher am Montag im Internet bestellt.",
      "Nach einer Woche ist er leider kaputt gegangen.",
      "Ich erwarte einen neuen Wasserkocher oder mein Geld zurueck.",
      "Bitte antworten Sie mir bis Freitag.",
  };
  const char* seedText = std::getenv("SORVANI_KILL_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::stoul(seedText)) : std::random_device{}();
  std::printf("kill seed: %u (SORVANI_KILL_SEED=%u replays it)\n", seed, seed);
  std::fflush(stdout);
  RecordProperty("kill_seed", std::to_string(seed));
  SCOPED_TRACE("kill seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(300, 8000);
  IgnoreXErrors quietX;

  // A round's text: a new line, its number, then the sentences' words (each typed with its space).
  auto planOf = [&](int round) {
    std::vector<std::string> words{std::to_string(round) + "."};
    for (const auto& s : sentences) {
      std::istringstream in(s);
      for (std::string w; in >> w;) words.push_back(w);
      words.push_back("");  // the end of a sentence: a pause for the autosave
    }
    return words;
  };
  auto shownWords = [](const AppState& s) {
    try {
      return std::stoi(textOf(s, "exam-save-strip-count"));
    } catch (...) {
      return -1;
    }
  };
  struct Round {
    std::string planned;     // everything the round would have typed
    std::string seen;        // the longest part the strip reported as kept
    int seenWords = 0;       // the word count shown with it
    std::string serverText;  // the back end's copy once the app was dead
    int restoredWords = -1;  // the count shown when the block opened
  };
  std::vector<Round> rounds(kRounds + 1);

  auto app = startApp(*backend, Start::signedIn);
  ASSERT_TRUE(app->waitRoute("/home"));
  const auto attemptId = openWritingBlock(*app);
  const std::string submitPath = "/api/exams/attempts/" + attemptId + "/blocks/SCHREIBEN/submit";

  auto focusText = [&](Round& r) {
    clickWhenShown(*app, "writing-text");
    ASSERT_TRUE(app->waitFocus("writing-text"));
    app->key("ctrl+End");
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return shownWords(s) >= 0; }));
    r.restoredWords = shownWords(app->state());
  };
  auto reopen = [&] {
    ASSERT_TRUE(app->waitRoute("/home", 30s));
    app->click("Prüfungstag");
    ASSERT_TRUE(app->waitRoute("/exam-day"));
    clickWhenShown(*app, "exam-session-action-sess-open");
    ASSERT_TRUE(routeStarts(*app, "/exam-day/attempt/"));
    startBlock(*app, "SCHREIBEN", false);
  };

  for (int k = 1; k <= kRounds; ++k) {
    Round& r = rounds[static_cast<std::size_t>(k)];
    if (k > 1) {
      ASSERT_NO_FATAL_FAILURE(reopen());
    }
    ASSERT_NO_FATAL_FAILURE(focusText(r));
    r.seenWords = r.restoredWords;  // brought back and shown as kept
    const Round& before = rounds[static_cast<std::size_t>(k - 1)];
    if (k > 1) {
      EXPECT_GE(r.restoredWords, before.seenWords) << "round " << k - 1 << " lost words the strip showed as kept";
      EXPECT_GE(r.restoredWords, wordsIn(before.serverText)) << "round " << k - 1 << " lost the back end's copy";
    }
    const auto words = planOf(k);
    r.planned = "\n";
    for (const auto& w : words)
      if (!w.empty()) r.planned += w + " ";
    const auto pids = appProcesses(app->home());
    ASSERT_FALSE(pids.empty());
    const auto delay = std::chrono::milliseconds(delayMs(random));
    std::printf("round %d: killed after %lld ms\n", k, static_cast<long long>(delay.count()));
    std::fflush(stdout);
    std::thread killer([pids, delay] {
      std::this_thread::sleep_for(delay);
      for (pid_t p : pids) ::kill(p, SIGKILL);
    });
    std::string typed = "\n";
    auto observe = [&](const AppState& s) {
      const auto strip = textOf(s, "exam-save-strip-text");
      const int shown = shownWords(s);
      if ((strip == kKept || strip == kKeptHere) && shown == r.restoredWords + wordsIn(typed)) {
        r.seen = typed;
        r.seenWords = shown;
      }
      return strip == kKept;
    };
    bool outlived = false;
    try {
      app->key("Return");
      for (const auto& w : words) {
        if (w.empty()) {
          app->waitFor(observe, 8s);
          continue;
        }
        app->type(w + " ");
        typed += w + " ";
        observe(app->state());
      }
      // Typed everything before the kill: wait for it.
      app->waitFor([](const AppState&) { return false; }, 20s);
      outlived = true;
    } catch (const std::runtime_error&) {
      // The probe went away: the app is dead.
    }
    killer.join();
    ASSERT_FALSE(outlived) << "the app outlived its kill in round " << k;
    for (int i = 0; i < 100 && answers(*app); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(answers(*app));
    if (auto saved = lastSave("SCHREIBEN"); saved.is_object())
      r.serverText = saved.value("SCHREIBEN_1", Json::object()).value("text", "");
    std::printf("round %d: strip showed %d words kept; the back end holds %d\n", k, r.seenWords, wordsIn(r.serverText));
    app->restart();
  }

  // The last life: everything back, one more sentence, then the hand-in.
  const Round last = rounds[kRounds];
  Round closing;
  ASSERT_NO_FATAL_FAILURE(reopen());
  ASSERT_NO_FATAL_FAILURE(focusText(closing));
  EXPECT_GE(closing.restoredWords, last.seenWords) << "round " << kRounds << " lost words the strip showed as kept";
  EXPECT_GE(closing.restoredWords, wordsIn(last.serverText)) << "round " << kRounds << " lost the back end's copy";
  closing.planned = "\n" + std::to_string(kRounds + 1) + ". Mit freundlichen Gruessen ";
  app->key("Return");
  app->type(closing.planned.substr(1));
  ASSERT_TRUE(waitText(*app, "exam-save-strip-count",
                       std::to_string(closing.restoredWords + wordsIn(closing.planned)) + " Wörter"));
  closing.seen = closing.planned;
  rounds.push_back(closing);
  handIn(*app);

  auto state = backend->get("/__dev/examday/state");
  std::vector<Json> handedIn;
  for (const auto& sub : state["submissions"])
    if (sub["block"] == "SCHREIBEN") handedIn.push_back(sub);
  ASSERT_EQ(handedIn.size(), 1u);
  EXPECT_EQ(backend->requests(submitPath).size(), 1u);
  const std::string text = handedIn[0]["answers"].value("SCHREIBEN_1", Json::object()).value("text", "");

  // The text is the rounds' pieces in order, one a line: each a prefix of what its round typed
  // (a kill cuts anywhere), each holding what the strip showed as kept.
  std::vector<std::string> pieces;
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, '\n');) pieces.push_back(line);
  }
  ASSERT_FALSE(pieces.empty()) << text;
  EXPECT_EQ(pieces[0], "") << text;
  std::map<int, std::string> byRound;
  int previous = 0;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const auto& piece = pieces[i];
    if (piece.empty()) continue;
    const int k = piece[0] - '0';
    ASSERT_TRUE(k > previous && k < static_cast<int>(rounds.size())) << "piece \"" << piece << "\" in\n" << text;
    previous = k;
    EXPECT_EQ(rounds[static_cast<std::size_t>(k)].planned.substr(1).rfind(piece, 0), 0u)
        << "round " << k << " brought back text nobody typed: \"" << piece << "\"";
    byRound[k] = piece;
  }
  for (std::size_t k = 1; k < rounds.size(); ++k) {
    const auto& r = rounds[k];
    if (!r.seen.empty()) {
      EXPECT_EQ(byRound[static_cast<int>(k)].rfind(r.seen.substr(1), 0), 0u)
          << "round " << k << " showed \"" << r.seen.substr(1) << "\" as kept; handed in: \""
          << byRound[static_cast<int>(k)] << "\"";
    }
    EXPECT_EQ(text.rfind(r.serverText, 0), 0u) << "round " << k << ": the back end held \"" << r.serverText << "\"";
  }
  EXPECT_EQ(byRound[kRounds + 1], closing.planned.substr(1));
}

// The oral part's typed field: the hint stands inside it while it is empty; it grows with the
// text from four lines up to ten and then scrolls; and it takes no more than 10,000 characters
// while typing (pasting included), so what is sent is what the learner sees.
TEST_F(ExamDayE2eTest, TheTypedOralFieldHoldsItsHintItsGrowthAndItsLimit) {
  backend->post("/__dev/examday/config", Json{{"gradingTier", "AI"}});
  auto app = startApp(*backend, Start::signedIn);
  std::string attemptId;
  openOralPart(*app, attemptId);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->waitControl("exam-speaking-text"));
  const std::string hintText = "Geben Sie ein, was Sie gesagt haben…";
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return s.findText(hintText) != nullptr; }));
  app->waitStill();
  auto fieldBox = [&] {
    auto s = app->state();
    const auto* f = s.find("exam-speaking-text");
    return f && f->scroller ? *f->scroller : Rect{};
  };
  {
    auto s = app->state();
    const auto* hint = s.findText(hintText);
    ASSERT_TRUE(hint);
    const Rect box = fieldBox();
    const Rect& g = hint->glyphs;
    EXPECT_TRUE(box.contains(g.x, g.y) && box.contains(g.x + g.w - 1, g.y + g.h - 1))
        << "the hint inside the field " << box.x << "," << box.y << " " << box.w << "x" << box.h;
  }
  const int fourLines = fieldBox().h;
  ASSERT_GT(fourLines, 0);

  clickWhenShown(*app, "exam-speaking-text");
  ASSERT_TRUE(app->waitFocus("exam-speaking-text"));
  app->type("Zeile 1");
  EXPECT_TRUE(app->waitFor([&](const AppState& s) { return s.findText(hintText) == nullptr; }))
      << "the hint goes once there is text";
  EXPECT_EQ(fieldBox().h, fourLines) << "one line stays in the four-line field";
  std::map<int, int> heightAt;  // lines typed -> the field's height
  for (int line = 2; line <= 14; ++line) {
    app->key("Return");
    app->type("Zeile " + std::to_string(line));
    app->waitStill();
    heightAt[line] = fieldBox().h;
  }
  EXPECT_GT(heightAt[6], fourLines) << "it grows past four lines";
  EXPECT_GT(heightAt[10], heightAt[6]);
  EXPECT_EQ(heightAt[14], heightAt[10]) << "it stops at ten lines and scrolls";
  EXPECT_NEAR(heightAt[10] - 16, (fourLines - 16) * 10 / 4, 12) << "ten lines against four";

  // A hundred characters, then doubled by pasting until the field is full: it keeps 10,000.
  app->key("ctrl+a");
  app->key("BackSpace");
  std::string unit;
  for (int i = 0; i < 10; ++i) unit += "abcdefghij";
  app->type(unit);
  for (int round = 0; round < 7; ++round) {
    app->key("ctrl+a");
    app->key("ctrl+c");
    app->key("ctrl+End");
    app->key("ctrl+v");
    app->waitStill();
  }
  app->type("xyz");
  std::string full;
  for (int i = 0; i < 100; ++i) full += unit;
  clickWhenShown(*app, "exam-speaking-send");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary")) << "snack: " << app->state().snack;
  app->click("exam-dialog-primary");
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/examday/state")["speaking"].size() == 1; }));
  const auto sent = backend->get("/__dev/examday/state")["speaking"][0]["transcript"].get<std::string>();
  EXPECT_EQ(sent.size(), full.size());
  EXPECT_EQ(sent, full) << "the field held the limit while typing";
}

// The server takes a transcript after the learner has left the oral part: the part counts as
// sent all the same, and the page opened again offers the next part.
TEST_F(ExamDayE2eTest, ATranscriptTheServerTookAfterTheLearnerLeftCountsAsSent) {
  backend->post("/__dev/examday/config", Json{{"gradingTier", "AI"}});
  auto app = startApp(*backend, Start::signedIn);
  std::string attemptId;
  openOralPart(*app, attemptId);
  if (HasFatalFailure()) return;
  clickWhenShown(*app, "exam-speaking-text");
  ASSERT_TRUE(app->waitFocus("exam-speaking-text"));
  app->type("Ich heiße Mara und wohne in Leipzig.");
  backend->fault(Json{
      {"method", "POST"}, {"path", "/api/exams/attempts/" + attemptId + "/speaking"}, {"delayMs", 3000}, {"times", 1}});
  clickWhenShown(*app, "exam-speaking-send");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary"));
  app->click("exam-dialog-primary");
  // Left while the transcript is on its way.
  app->click("exam-speaking-page-back");
  ASSERT_TRUE(app->waitRoute("/exam-day/attempt/" + attemptId));
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/examday/state")["speaking"].size() == 1; }));
  app->waitStill(2s, 500ms);
  clickWhenShown(*app, "exam-attempt-speaking");
  ASSERT_TRUE(app->waitRoute("/exam-day/attempt/" + attemptId + "/speaking"));
  ASSERT_TRUE(app->waitControl("exam-speaking-send"));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.findText("Gesendet") != nullptr; }, 3s))
      << "Teil 1 is marked sent";
  // Sending again goes to Teil 2, not to the part the server holds already.
  clickWhenShown(*app, "exam-speaking-text");
  ASSERT_TRUE(app->waitFocus("exam-speaking-text"));
  app->type("Ich arbeite als Krankenpflegerin.");
  clickWhenShown(*app, "exam-speaking-send");
  ASSERT_TRUE(app->waitControl("exam-dialog-primary"));
  app->click("exam-dialog-primary");
  ASSERT_TRUE(
      app->waitFor([&](const AppState&) { return backend->get("/__dev/examday/state")["speaking"].size() == 2; }));
  EXPECT_EQ(backend->get("/__dev/examday/state")["speaking"][1]["teilNumber"], 2);
}

// The writing block across resizes with several typed paragraphs: the hint never stands over
// the text, and in the tablet layout the chosen half of the switch is drawn as chosen from the
// start (the theme draws a plain checked button like any other).
class ExamDayWritingResize : public ExamDayE2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExamDayWritingResize, TheHintLeavesTheTextAloneAndTheChosenHalfIsMarked) {
  const bool dark = GetParam();
  const std::string tag = dark ? "dark" : "light";
  auto app = startApp(*backend, Start::signedIn, 1280, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  if (dark) useDarkTheme(*app);
  openWritingBlock(*app);
  app->waitStill();
  const std::string hint = "Schreiben Sie Ihren Text hier…";
  auto hintShown = [&](const AppState& s) { return s.findText(hint) != nullptr; };
  ASSERT_TRUE(app->waitFor(hintShown)) << "the empty field shows its hint";
  clickWhenShown(*app, "writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  for (int i = 0; i < 3; ++i) {
    if (i > 0) app->key("Return");
    app->type("Sehr geehrte Damen und Herren, ich schreibe Ihnen wegen meiner Bestellung vom Montag.");
  }
  app->waitStill();
  EXPECT_FALSE(hintShown(app->state()));

  // The chosen half is drawn apart from the other: its background differs.
  auto halvesDiffer = [&](const std::string& chosen, const std::string& other) {
    auto s = app->state();
    const auto* a = s.find(chosen);
    const auto* b = s.find(other);
    if (!a || !b || a->active != std::optional<bool>(true)) return false;
    // The pointer away from both, so that neither shows its hover colour.
    app->moveTo(s.window.x + s.window.w - 4, s.window.y + s.window.h - 4);
    app->waitStill();
    auto shot = app->screenshot();
    const auto pa = shot.dominant(a->visible);
    const auto pb = shot.dominant(b->visible);
    return std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b) > 24;
  };

  ASSERT_TRUE(app->resize(900, 720));
  ASSERT_TRUE(app->waitControl("exam-writing-segment-task"));
  EXPECT_TRUE(halvesDiffer("exam-writing-segment-task", "exam-writing-segment-text"))
      << "the task half is marked chosen before any click";
  app->shot("exam-day-writing-resized-900-task-" + tag);
  clickWhenShown(*app, "exam-writing-segment-text");
  ASSERT_TRUE(app->waitControl("writing-text"));
  app->waitStill();
  EXPECT_FALSE(hintShown(app->state())) << "the hint over the text at 900";

  ASSERT_TRUE(app->resize(1280, 720));
  ASSERT_TRUE(app->waitControl("writing-text"));
  app->waitStill();
  EXPECT_FALSE(hintShown(app->state())) << "the hint over the text after widening";
  app->shot("exam-day-writing-resized-1280-" + tag);

  ASSERT_TRUE(app->resize(900, 720));
  ASSERT_TRUE(app->waitControl("writing-text"));
  app->waitStill();
  EXPECT_FALSE(hintShown(app->state())) << "the hint over the text after narrowing again";
  EXPECT_TRUE(halvesDiffer("exam-writing-segment-text", "exam-writing-segment-task"))
      << "the text half stays marked chosen";
  app->shot("exam-day-writing-resized-900-text-" + tag);
}

INSTANTIATE_TEST_SUITE_P(Themes, ExamDayWritingResize, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "dark" : "light"); });

// The writing block: typing a long text never squeezes the task. Side by side (1280) the two
// halves keep their widths; in the tablet layout (900) the task pane keeps the window's width.
TEST_F(ExamDayE2eTest, TheWritingTaskKeepsItsWidthWhileTheLearnerTypes) {
  auto app = startApp(*backend, Start::signedIn, 1280, 720);
  ASSERT_TRUE(app->waitRoute("/home"));
  openWritingBlock(*app);
  app->waitStill();
  auto taskRect = [&](const AppState& s) -> std::optional<Rect> {
    for (const auto& t : s.texts)
      if (t.text.find("Wasserkocher bestellt") != std::string::npos && !t.visible.empty()) return t.rect;
    return std::nullopt;
  };
  std::string words;
  while (words.size() < 600) words += "Ich schreibe Ihnen, weil mein Wasserkocher kaputt ist. ";
  words.resize(600);

  // Side by side.
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return taskRect(s).has_value(); }));
  const auto wideBefore = *taskRect(app->state());
  {
    auto s = app->state();
    const auto* field = s.find("writing-text");
    ASSERT_TRUE(field);
    EXPECT_GT(wideBefore.w, field->visible.w - 100) << "the task takes its half";
  }
  clickWhenShown(*app, "writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  app->type(words);
  app->waitStill();
  {
    auto s = app->state();
    auto after = taskRect(s);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->w, wideBefore.w) << "the task column keeps its width";
    EXPECT_EQ(s.window.w, 1280);
    const auto* field = s.find("writing-text");
    ASSERT_TRUE(field);
    EXPECT_GE(field->visible.x, after->x + after->w) << "the field stays in its half";
    EXPECT_LE(field->visible.x + field->visible.w, s.window.x + s.window.w);
  }
  app->shot("exam-day-writing-typed-1280");

  // The tablet layout: the task and the text as two segments.
  ASSERT_TRUE(app->resize(900, 720));
  clickWhenShown(*app, "exam-writing-segment-task");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return taskRect(s).has_value(); }));
  app->waitStill();
  const auto narrowBefore = *taskRect(app->state());
  EXPECT_GT(narrowBefore.w, 900 - 200) << "the task takes the window's width";
  clickWhenShown(*app, "exam-writing-segment-text");
  clickWhenShown(*app, "writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  app->key("ctrl+End");
  app->type(words);
  app->waitStill();
  EXPECT_EQ(app->state().window.w, 900) << "the window keeps its width";
  clickWhenShown(*app, "exam-writing-segment-task");
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return taskRect(s).has_value(); }));
  app->waitStill();
  const auto narrowAfter = *taskRect(app->state());
  EXPECT_EQ(narrowAfter.w, narrowBefore.w) << "the task keeps its width";
  app->shot("exam-day-writing-typed-900");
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
  if (dark) useDarkTheme(*app);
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
