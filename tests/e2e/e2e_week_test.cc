// The model test of the week through real input against tools/dev-backend: after a new week
// the listening hub's refresh (F5) asks for the week and keeps its cached parts, which answer
// for every model test, and a part opens that model test's exercise, whose check sends its
// number; reading and Sprachbausteine save their attempts with the week's number
// and writing hands in the week's task;
// a week that could not be had shows the hub's error, whose retry loads the parts.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

std::string seenControls(const AppState& s) {
  std::string seen;
  for (const auto& c : s.controls) seen += "[" + c.id + "|" + c.name + "] ";
  return seen;
}

// A part card of a module hub whose name holds `text`.
std::optional<Control> partCard(RealApp& app, const std::string& text, std::chrono::milliseconds limit = 20s) {
  std::optional<Control> card;
  app.waitFor(
      [&](const AppState& s) {
        for (const auto& c : s.controls)
          if (c.area == "page" && c.id.rfind("zr-module-", 0) == 0 && c.name.find(text) != std::string::npos) {
            card = c;
            return true;
          }
        return false;
      },
      limit);
  return card;
}

// A label or a control on the page whose text holds `text`.
bool shows(const AppState& s, const std::string& text) {
  for (const auto& t : s.texts)
    if (t.text.find(text) != std::string::npos) return true;
  for (const auto& c : s.controls)
    if (c.name.find(text) != std::string::npos) return true;
  return false;
}

// The "modelltest" query of the last request to `path`.
std::string lastAsked(DevBackend& backend, const std::string& path) {
  auto log = backend.requests(path);
  return log.empty() ? "<none>" : log.back()["query"].value("modelltest", "<none>");
}

class WeekE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  // Practice hub → a module's card → its hub.
  void openModule(RealApp& app, const std::string& card, const std::string& route) {
    app.click("Üben");
    ASSERT_TRUE(app.waitRoute("/ueben"));
    app.click(card);
    ASSERT_TRUE(app.waitRoute(route, 20s));
  }
  // A hub's part card → its configuration → the exercise in the preselected mode.
  void startPart(RealApp& app, const std::string& cardText, const std::string& exercisePrefix) {
    auto card = partCard(app, cardText);
    ASSERT_TRUE(card) << seenControls(app.state());
    app.click(*card);
    ASSERT_TRUE(app.waitControl("Übung starten", 20s));
    app.waitStill(5s, 300ms);
    app.click("Übung starten");
    ASSERT_TRUE(app.waitFor([&](const AppState& s) { return routeStarts(s, exercisePrefix); }, 20s));
  }

  static inline DevBackend* backend = nullptr;
};

TEST_F(WeekE2eTest, ANewWeekKeepsTheListeningPartsAndOpensThatModelTestsExercise) {
  auto app = startApp(*backend, Start::signedIn);
  openModule(*app, "ueben-card-hoeren", "/listening");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(partCard(*app, "Teil 1")) << seenControls(app->state());
  app->waitStill(5s, 300ms);
  EXPECT_FALSE(partCard(*app, "Modelltest", 1s)) << "model test 1's parts carry no model test in their titles";
  EXPECT_EQ(lastAsked(*backend, "/api/listening/teils"), "1");
  const auto weeksAsked = backend->requests("/api/modelltests/of-the-week").size();

  // The back end names another week; the refresh asks for it, and the cached part list
  // answers for the new model test too.
  backend->post("/__dev/modelltests/week", {{"number", 3}});
  const auto listsAsked = backend->requests("/api/listening/teils").size();
  app->key("F5");
  ASSERT_TRUE(app->waitFor([&](const AppState&) {
    return backend->requests("/api/modelltests/of-the-week").size() == weeksAsked + 1;
  })) << "the refresh did not ask for the week";
  auto card = partCard(*app, "Teil 1");
  ASSERT_TRUE(card) << seenControls(app->state());
  app->waitStill(5s, 300ms);
  EXPECT_FALSE(partCard(*app, "Modelltest", 1s)) << "the cached parts were asked for again";
  EXPECT_EQ(backend->requests("/api/listening/teils").size(), listsAsked);

  // Its exercise, in training mode, is model test 3's; the check sends the number.
  app->waitStill(5s, 300ms);
  app->click(*card);
  ASSERT_TRUE(app->waitControl("zr-mode-practice", 20s));
  app->click("zr-mode-practice");
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    const Control* practice = s.find("zr-mode-practice");
    return practice && practice->active.value_or(false);
  }));
  app->click("Übung starten");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/listening/exercise"); }, 20s));
  ASSERT_TRUE(app->waitControl("listening-answer-q1-+", 30s)) << seenControls(app->state());
  EXPECT_EQ(lastAsked(*backend, "/api/listening/exercise"), "3");
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    return shows(s, "Die Besprechung beginnt heute erst um elf Uhr.");
  })) << "model test 3's first question is not shown";
  for (const char* q : {"q1", "q2", "q3"}) {
    app->click(std::string("listening-answer-") + q + "-+");
    app->waitStill(3s, 200ms);
  }
  ASSERT_TRUE(runStep(*app, "Antworten prüfen"));
  ASSERT_TRUE(app->waitControl("Antworten speichern", 20s)) << seenControls(app->state());
  auto sent = backend->requests("/api/listening/submit");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"]["modelltestNumber"], 3);
}

TEST_F(WeekE2eTest, ReadingSprachbausteineAndWritingSubmitTheWeeksModelTest) {
  backend->post("/__dev/modelltests/week", {{"number", 3}});
  auto app = startApp(*backend, Start::signedIn);

  openModule(*app, "ueben-card-lesen", "/reading");
  if (HasFatalFailure()) return;
  startPart(*app, "Teil 1", "/reading/exercise");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->waitControl("card-1", 20s));
  EXPECT_EQ(lastAsked(*backend, "/api/reading/exercise"), "3");
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return shows(s, "Schwimmen nur im Nachbarort"); }))
      << "model test 3's headings are not shown; " << seenControls(app->state());
  app->waitStill(5s, 300ms);
  app->click("card-1");
  app->click("card-A");
  app->waitStill(3s, 200ms);
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/result"); }, 20s));
  auto reading = backend->requests("/api/reading/submit");
  ASSERT_EQ(reading.size(), 1u);
  EXPECT_EQ(reading[0]["body"]["modelltestNumber"], 3);
  EXPECT_EQ(reading[0]["body"]["answers"], (nlohmann::json{{"1", "A"}}));

  openModule(*app, "ueben-card-sprachbausteine", "/sprachbausteine");
  if (HasFatalFailure()) return;
  startPart(*app, "Teil 1", "/sprachbausteine/exercise");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->waitControl("gap-1", 20s));
  EXPECT_EQ(lastAsked(*backend, "/api/sprachbausteine/exercise"), "3");
  // Model test 3's text has three gaps in its first part.
  EXPECT_FALSE(app->state().find("gap-4"));
  app->waitStill(5s, 300ms);
  app->click("Antworten prüfen");
  ASSERT_TRUE(app->waitControl("Speichern und beenden", 5s));
  app->click("Speichern und beenden");
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/sprachbausteine/result"); }, 20s));
  auto gaps = backend->requests("/api/sprachbausteine/submit");
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0]["body"]["modelltestNumber"], 3);
  EXPECT_EQ(gaps[0]["body"]["contentRevision"], "sb-mt3-t1-r1");

  // Writing's body names no number: the task it hands in is model test 3's.
  app->click("Üben");
  ASSERT_TRUE(app->waitRoute("/ueben"));
  for (const std::string step : {"ueben-card-schreiben", "Teil 1 : E-Mail an die Vermieterin", "Übung starten"})
    ASSERT_TRUE(runStep(*app, step)) << "on " << app->state().route << ": " << seenControls(app->state());
  ASSERT_TRUE(app->waitControl("prep-handle-0", 20s));
  app->waitStill(5s, 300ms);
  ASSERT_TRUE(runStep(*app, "Weiter"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return shows(s, "Aushang im Treppenhaus"); }, 20s))
      << "model test 3's task is not shown";
  app->waitStill(5s, 300ms);
  app->click("writing-text");
  ASSERT_TRUE(app->waitFocus("writing-text"));
  app->type("Sehr geehrte Frau Albrecht, die Heizung ist seit Montag kaputt.");
  app->click("writing-submit");
  ASSERT_TRUE(app->waitRoute("/writing/config?type=1", 20s)) << "on " << app->state().route;
  auto written = backend->requests("/api/writing/submit");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["body"]["exerciseId"], "schreiben-mt3-teil1");
  EXPECT_EQ(lastAsked(*backend, "/api/writing/exercise"), "3");
}

// Writing seen in one week, then the week changes and the listening hub's refresh brings
// it: the writing hub, the part's configuration and the exercise all show the new task.
TEST_F(WeekE2eTest, AfterAWeekChangeEveryWritingPageShowsTheNewTask) {
  auto app = startApp(*backend, Start::signedIn);
  openModule(*app, "ueben-card-schreiben", "/writing");
  if (HasFatalFailure()) return;
  auto before = partCard(*app, "Teil 1 : E-Mail");
  ASSERT_TRUE(before) << seenControls(app->state());
  EXPECT_EQ(before->name.find("Vermieterin"), std::string::npos) << before->name;
  app->waitStill(5s, 300ms);
  app->click(*before);
  ASSERT_TRUE(app->waitControl("Übung starten", 20s));
  EXPECT_EQ(lastAsked(*backend, "/api/writing/exercise"), "1");

  backend->post("/__dev/modelltests/week", {{"number", 3}});
  openModule(*app, "ueben-card-hoeren", "/listening");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(partCard(*app, "Teil 1")) << seenControls(app->state());
  app->waitStill(5s, 300ms);
  const auto weeksAsked = backend->requests("/api/modelltests/of-the-week").size();
  app->key("F5");
  // The listening parts are one list for every model test: the refresh brings the week alone.
  ASSERT_TRUE(app->waitFor([&](const AppState&) {
    return backend->requests("/api/modelltests/of-the-week").size() == weeksAsked + 1;
  })) << "the refresh did not ask for the week";
  app->waitStill(5s, 300ms);

  openModule(*app, "ueben-card-schreiben", "/writing");
  if (HasFatalFailure()) return;
  auto card = partCard(*app, "E-Mail an die Vermieterin");
  ASSERT_TRUE(card) << "the hub shows last week's task; " << seenControls(app->state());
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    return shows(s, "Schreiben Sie eine E-Mail an Ihre Vermieterin.");
  })) << "the hub's card shows last week's instruction";
  app->shot("week_writing_hub");
  app->waitStill(5s, 300ms);
  app->click(*card);
  ASSERT_TRUE(app->waitControl("Übung starten", 20s));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return shows(s, "E-Mail an die Vermieterin"); }))
      << "the configuration shows last week's task; " << seenControls(app->state());
  EXPECT_FALSE(shows(app->state(), "Schreiben Sie eine E-Mail an Ihre Freundin."));
  app->shot("week_writing_config");
  app->waitStill(5s, 300ms);
  app->click("Übung starten");
  ASSERT_TRUE(app->waitControl("prep-handle-0", 20s));
  app->waitStill(5s, 300ms);
  ASSERT_TRUE(runStep(*app, "Weiter"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return shows(s, "Aushang im Treppenhaus"); }, 20s))
      << "the exercise does not show the week's task";
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return shows(s, "Beschreiben Sie das Problem."); }))
      << "the exercise does not show the week's points";
  EXPECT_FALSE(shows(app->state(), "Bedanken Sie sich für die Einladung."));
  EXPECT_EQ(lastAsked(*backend, "/api/writing/exercise"), "3");
}

TEST_F(WeekE2eTest, AWeekThatCouldNotBeHadShowsTheHubsErrorAndItsRetryLoadsTheParts) {
  backend->fault({{"path", "/api/modelltests/of-the-week"}, {"status", 503}});
  auto app = startApp(*backend, Start::signedIn);
  openModule(*app, "ueben-card-lesen", "/reading");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->waitControl("Wiederholen", 20s)) << seenControls(app->state());
  EXPECT_TRUE(backend->requests("/api/reading/exercise").empty()) << "a model test was guessed";

  backend->del("/__dev/faults");
  app->click("Wiederholen");
  ASSERT_TRUE(partCard(*app, "Teil 1")) << seenControls(app->state());
  EXPECT_EQ(lastAsked(*backend, "/api/reading/exercise"), "1");
}

}  // namespace
}  // namespace sorvani::testing
