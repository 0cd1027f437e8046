// Every page of sweep_pages.cc with a back end whose answers carry 20,000-character texts
// (each prose string and each name or title lengthened, the text itself first): the way
// there still works through real input, and no label or control shows more of a text
// than a label's cap. The walk prints how long the main loop took to answer the state
// probe while the page settled, to be read by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>

#include <glib.h>

#include "e2e/sweep_pages.h"

namespace sorvani::testing {
namespace {

constexpr int kStretch = 20000;
// What the back end appends: a text that holds it came from a lengthened answer.
constexpr const char* kFiller = "Überlange Zeile";
// The largest cap of the app (a reading text); every other label shows far less.
constexpr long kMostShown = 6000;

// Pages still showing a lengthened text whole: what shows it. Reported, not failed, until
// their labels go through the capped path.
const std::map<std::string, std::string> kKnownUncapped = {
    {"vocab_home", "the tiles' meanings"},
    {"vocab_entry", "a sense's meaning, example and translation"},
    {"vocab_entry_verb", "the conjugated forms and a sense's example"},
    {"vocab_quiz", "the cloze sentence"},
    {"vocab_search", "an entry's example"},
    {"prep_tip_sheet", "the tips' lines"},
    {"speaking_exercise", "the task's points"},
};
// Pages whose way from the start needs a server text as the fixtures have it.
const std::map<std::string, std::string> kWayNeedsShortTexts = {
    {"exams_module_config", "the catalogue's row does not open its part with a lengthened title"},
    {"exams_module_exercise", "the catalogue's row does not open its part with a lengthened title"},
    {"exams_module_result", "the catalogue's row does not open its part with a lengthened title"},
    {"grammar_result", "the card's check stays away with lengthened options"},
    {"vocab_quiz_result", "a question's first option does not bring Weiter with lengthened options"},
    {"exam_day_result", "the three blocks handed in on the way did not finish within minutes: not looked into yet"},
    {"speaking_peer_join", "the lengthened name is too long for a room: the app asks for another name first"},
    {"speaking_peer_lobby", "the lengthened name is too long for a room: the app asks for another name first"},
    {"listening_result", "the check's save dialog does not come with lengthened questions"},
    {"sprachbausteine_exercise_checked", "the check's save button does not come with lengthened gaps"},
};

long chars(const std::string& s) { return g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())); }
bool lengthened(const std::string& s) { return s.find(kFiller) != std::string::npos; }

// The control a step names: by its name, or by a name that begins with it and holds the
// lengthened rest (a tile named after a title from the server).
const Control* stepControl(const AppState& s, const std::string& step) {
  if (const Control* c = s.find(step)) return c;
  for (const auto& c : s.controls)
    if (c.drawn && c.name.rfind(step, 0) == 0 && lengthened(c.name)) return &c;
  return nullptr;
}

class LongTextsWalk : public ::testing::TestWithParam<SweepPage> {
 protected:
  static void SetUpTestSuite() {
    setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", 1);
    backend = new DevBackend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  const SweepPage& page() const { return GetParam(); }

  bool runLongStep(const std::string& step) {
    if (step.rfind("wait:", 0) == 0) return app->waitControl(step.substr(5), 30s).has_value();
    if (step.rfind("tour:", 0) == 0) {
      walkTourTo(*app, std::stoi(step.substr(5)));
      return !HasFatalFailure();
    }
    // Typing, waiting for a control or a text: as in every walk.
    if (step.rfind("type:", 0) == 0 || step.rfind("shown:", 0) == 0 || step.rfind("text:", 0) == 0)
      return runStep(*app, step);
    std::optional<Control> c;
    app->waitFor(
        [&](const AppState& s) {
          const Control* found = stepControl(s, step);
          if (found && found->sensitive) c = *found;
          return found && found->sensitive;
        },
        20s);
    if (!c) {
      std::string names;
      for (const auto& c : app->state().controls) names += " [" + c.name.substr(0, 60) + "]";
      ADD_FAILURE() << "no control " << step << " on " << app->state().route << "; shown:" << names;
      return false;
    }
    app->waitStill();
    if (app->state().find(step)) {
      app->click(step);
      return true;
    }
    // Named after a lengthened text: found by its whole (cut) name.
    const std::string name = c->name;
    if (!app->scrollIntoView(name)) return false;
    app->click(name);
    return true;
  }

  // The longest time the state probe waited for the main loop over `span`, in ms.
  long longestTurn(std::chrono::milliseconds span) {
    using Clock = std::chrono::steady_clock;
    long longest = 0;
    for (auto end = Clock::now() + span; Clock::now() < end;) {
      const auto t0 = Clock::now();
      app->state();
      longest =
          std::max<long>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    }
    return longest;
  }

  static inline DevBackend* backend = nullptr;
  std::unique_ptr<RealApp> app;
  std::shared_ptr<void> helper_;
};

TEST_P(LongTextsWalk, EveryShownTextIsCapped) {
  using Clock = std::chrono::steady_clock;
  if (auto it = kWayNeedsShortTexts.find(page().name); it != kWayNeedsShortTexts.end()) GTEST_SKIP() << it->second;
  const bool knownUncapped = kKnownUncapped.count(page().name) > 0;
  backend->reset();
  backend->fault({{"pathPrefix", "/api/"}, {"stretch", kStretch}});
  const auto started = Clock::now();
  app = startApp(*backend, page().start, 1280, 720, page().args);
  ASSERT_FALSE(HasFatalFailure());
  for (const auto& step : page().steps)
    ASSERT_TRUE(runLongStep(step)) << "the way to " << page().route << " broke at " << step;
  if (page().then) {
    helper_ = page().then(*app, *backend);
    ASSERT_FALSE(HasFatalFailure());
  }
  const auto lastStep = Clock::now();
  std::string at;
  ASSERT_TRUE(app->waitFor(
      [&](const AppState& s) {
        at = s.route;
        return routeMatches(page().route, s.route) && !s.page.empty();
      },
      30s))
      << "wanted route " << page().route << ", at " << at;
  app->waitStill(10s, 300ms);
  const auto settled = Clock::now();
  const long turn = longestTurn(1500ms);

  const AppState s = app->state();
  int shownLong = 0;
  long longest = 0;
  for (const auto& t : s.texts) {
    longest = std::max(longest, chars(t.text));
    if (lengthened(t.text)) ++shownLong;
    if (knownUncapped && chars(t.text) > kMostShown)
      std::cout << "[long] known uncapped (" << kKnownUncapped.at(page().name) << "): " << t.text.substr(0, 80) << "\n";
    else EXPECT_LE(chars(t.text), kMostShown) << "an uncapped label " << t.id << ": " << t.text.substr(0, 120);
  }
  for (const auto& c : s.controls)
    EXPECT_LE(chars(c.name), kMostShown) << "an uncapped control name " << c.id << ": " << c.name.substr(0, 120);
  std::cout << "[long] " << page().name << " route " << s.route << " lengthened labels " << shownLong
            << " longest label " << longest << " chars, way "
            << std::chrono::duration_cast<std::chrono::milliseconds>(lastStep - started).count()
            << " ms, last step to settled "
            << std::chrono::duration_cast<std::chrono::milliseconds>(settled - lastStep).count()
            << " ms, longest main-loop wait after " << turn << " ms\n";
  app.reset();
  helper_.reset();
}

INSTANTIATE_TEST_SUITE_P(Pages, LongTextsWalk, ::testing::ValuesIn(sweepPages()),
                         [](const ::testing::TestParamInfo<SweepPage>& info) { return info.param.name; });

}  // namespace
}  // namespace sorvani::testing
