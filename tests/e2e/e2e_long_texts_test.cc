// Every page of sweep_pages.cc with a back end whose answers carry 20,000-character texts
// (each prose string and each name or title lengthened, the text itself first): the way
// there still works through real input, no label or control shows more of a text than a
// label's cap, and the main loop never stalls for a second. Twice: at 1280x720, and at the
// narrowest width (360) with answers that are also huge (each list repeated until the
// answer is near the client's size limit).
//
// Pages are walked in tours, several in one app process: a page whose way goes on from
// the page before it continues from there, and one whose way enters only branches of the
// shell the tour has not entered yet (or only their first pages, which stay where they are)
// begins from the sidebar. The walk prints, for each page, how long the way and its last
// step took, and the longest the state probe waited for the main loop once it settled.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include <glib.h>

#include "e2e/sweep_pages.h"

namespace sorvani::testing {
namespace {

constexpr int kStretch = 20000;
// Near the client's limit for one answer (4 MiB).
constexpr int kHugeBytes = 3'500'000;
// What the back end appends: a text that holds it came from a lengthened answer.
constexpr const char* kFiller = "Überlange Zeile";
// The largest cap of the app (a reading text); every other label shows far less.
constexpr long kMostShown = 6000;
// The longest the main loop may be away once a page has settled.
constexpr long kLongestTurnMs = 1000;
// The exams catalogue's rows: "exams-open-<module>-<model test>-<part>".
constexpr const char* kCatalogueRow = "exams-open-";
// A failure ends its tour: keep tours short enough that one tells where it broke.
constexpr std::size_t kMostPagesInATour = 8;

// Pages whose way from the start needs a server text as the fixtures have it, by design.
const std::map<std::string, std::string> kWayNeedsShortTexts = {
    {"speaking_peer_join", "the lengthened name is too long for a room: the app asks for another name first"},
    {"speaking_peer_lobby", "the lengthened name is too long for a room: the app asks for another name first"},
};

// Pages the huge answers' walk leaves out: faults of the app still open (each to be taken in
// once it passes) and ways that count the fixture's items.
const std::map<std::string, std::string> kWayNeedsShortLists = {
    {"vocab_deck_done", "by design: its way counts the fixture's six cards (\"1 / 6\"), and a grown deck holds more"},
    {"vocab_quiz_result", "by design: its way counts the fixture's ten questions (\"2 / 10\")"},
    {"grammar_result", "by design: its way counts the fixture's four cards (\"Karte 1 von 4\")"},
};

// The shell's entries (sidebar or bottom bar): a way that begins with one of them can begin
// on any page.
const std::set<std::string> kShellEntries = {"Startseite", "Üben", "Sprechen Live", "Exams", "Prüfungstag", "Profil"};

// The shell's branch of a route, as the shell files it: each branch keeps its own stack, so a
// tour enters each branch once.
int branchOf(const std::string& route) {
  static const std::vector<std::pair<std::string, int>> kTable = {
      {"/exam-day", 9},        {"/exams/day", 9},
      {"/exams", 8},           {"/mock-exams", 8},
      {"/reglages", 7},        {"/prep-tips", 12},
      {"/ueben", 11},          {"/enrich", 13},
      {"/vocab", 13},          {"/grammar-daily", 13},
      {"/grammar-exam", 13},   {"/listening", 1},
      {"/vessa", 10},          {"/speaking/vessa-live", 10},
      {"/speaking-peer", 3},   {"/speaking", 2},
      {"/reading", 4},         {"/writing", 5},
      {"/sprachbausteine", 6},
  };
  for (const auto& [prefix, branch] : kTable)
    if (route.compare(0, prefix.size(), prefix) == 0) return branch;
  return 0;
}

bool isPrefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool tourable(const SweepPage& p) {
  if (p.start != Start::signedIn || !p.args.empty()) return false;
  return std::none_of(p.steps.begin(), p.steps.end(), [](const auto& s) { return s.rfind("tour:", 0) == 0; });
}

// The routes a page's way passes, by branch: the pages of the sweep on its way and its own.
// A way that does not begin at a shell entry begins on the dashboard.
std::map<int, std::set<std::string>> waysRoutes(const SweepPage& p) {
  std::map<int, std::set<std::string>> out;
  if (p.steps.empty() || !kShellEntries.count(p.steps.front())) out[0].insert("/home");
  for (const auto& q : sweepPages())
    if (tourable(q) && isPrefix(q.steps, p.steps)) out[branchOf(q.route)].insert(q.route);
  return out;
}

// A branch's first page: shown by a shell entry alone (or the dashboard); it stays as it is
// while the tour goes on elsewhere.
bool firstPageOfABranch(const std::string& route) {
  if (route == "/home") return true;
  for (const auto& q : sweepPages())
    if (q.route == route && q.steps.size() == 1 && kShellEntries.count(q.steps.front())) return true;
  return false;
}

struct Tour {
  std::vector<const SweepPage*> pages;
  std::map<int, std::set<std::string>> routes;  // entered so far, by branch
  bool closed = false;                          // a page that changes what is behind it ends it
};

bool fits(const Tour& t, const SweepPage& p) {
  if (t.closed || t.pages.size() >= kMostPagesInATour) return false;
  if (isPrefix(t.pages.back()->steps, p.steps)) return true;
  for (const auto& [branch, routes] : waysRoutes(p)) {
    auto it = t.routes.find(branch);
    if (it == t.routes.end()) continue;
    if (it->second != routes || routes.size() != 1 || !firstPageOfABranch(*routes.begin())) return false;
  }
  return true;
}

const std::vector<Tour>& tours() {
  static const std::vector<Tour> all = [] {
    std::vector<Tour> out;
    for (const auto& p : sweepPages()) {
      if (kWayNeedsShortTexts.count(p.name)) continue;
      Tour* tour = nullptr;
      if (tourable(p))
        for (auto& t : out)
          if (fits(t, p)) {
            tour = &t;
            break;
          }
      if (!tour) tour = &out.emplace_back();
      tour->pages.push_back(&p);
      for (const auto& [branch, routes] : waysRoutes(p)) tour->routes[branch].insert(routes.begin(), routes.end());
      // An exercise or an exam block left running in its branch keeps another from starting:
      // the next one starts in a process of its own.
      tour->closed = !tourable(p) || static_cast<bool>(p.then) || p.route.find("exercise") != std::string::npos ||
                     p.route.find("/block/") != std::string::npos;
    }
    return out;
  }();
  return all;
}

std::vector<std::size_t> tourIndexes() {
  std::vector<std::size_t> out(tours().size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
  return out;
}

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

struct Walk {
  const char* name;
  int width, height;
  bool huge;
};

class LongTextsWalk : public ::testing::TestWithParam<std::size_t> {
 protected:
  static void SetUpTestSuite() {
    setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", 1);
    backend = new DevBackend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  bool runLongStep(const std::string& step) {
    if (step.rfind("wait:", 0) == 0) return app->waitControl(step.substr(5), 30s).has_value();
    if (step.rfind("tour:", 0) == 0) {
      walkTourTo(*app, std::stoi(step.substr(5)));
      return !HasFatalFailure();
    }
    // Typing, waiting for a control or a text: as in every walk.
    if (step.rfind("type:", 0) == 0 || step.rfind("shown:", 0) == 0 || step.rfind("text:", 0) == 0)
      return runStep(*app, step);
    if (step.rfind(kCatalogueRow, 0) == 0) narrowTheCatalogue(step);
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
      const AppState s = app->state();
      ADD_FAILURE() << "no control " << step << " on " << s.route << " (notice: " << s.snack << ", window "
                    << s.window.w << "x" << s.window.h << "); shown:" << names;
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

  // Lengthened titles make the catalogue's rows tall, and the row a way opens may lie screens
  // down: the list narrowed to the row's module first, as a learner would.
  void narrowTheCatalogue(const std::string& row) {
    const std::string module =
        row.substr(std::strlen(kCatalogueRow), row.find('-', std::strlen(kCatalogueRow)) - std::strlen(kCatalogueRow));
    const std::string chip = "exams-chip-module-" + module;
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return s.find(chip) || s.find("exams-filter-toggle"); }, 20s));
    // The narrow layout keeps its filters behind a button.
    if (app->state().find("exams-filter-toggle")) {
      app->scrollIntoView("exams-filter-toggle");
      app->click("exams-filter-toggle");
    }
    ASSERT_TRUE(app->waitControl(chip).has_value());
    app->scrollIntoView(chip);
    app->click(chip);
    app->waitStill(5s, 300ms);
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

  void walk(const Walk& w) {
    using Clock = std::chrono::steady_clock;
    const Tour& tour = tours()[GetParam()];
    backend->reset();
    nlohmann::json rule = {{"pathPrefix", "/api/"}, {"stretch", kStretch}};
    if (w.huge) rule["grow"] = kHugeBytes;
    backend->fault(rule);
    const SweepPage* before = nullptr;
    for (const SweepPage* page : tour.pages) {
      SCOPED_TRACE(page->name);
      if (w.huge && kWayNeedsShortLists.count(page->name)) {
        std::cout << "[long] " << w.name << " left out " << page->name << ": " << kWayNeedsShortLists.at(page->name)
                  << "\n";
        continue;
      }
      auto started = Clock::now();
      std::vector<std::string> steps = page->steps;
      if (!app) {
        app = startApp(*backend, page->start, w.width, w.height, page->args);
        ASSERT_FALSE(HasFatalFailure());
      } else if (before && isPrefix(before->steps, steps)) {
        steps.erase(steps.begin(), steps.begin() + static_cast<long>(before->steps.size()));
      } else if (steps.empty() || !kShellEntries.count(steps.front())) {
        steps.insert(steps.begin(), "Startseite");
      }
      for (const auto& step : steps)
        ASSERT_TRUE(runLongStep(step)) << "the way to " << page->route << " broke at " << step;
      if (page->then) {
        helper_ = page->then(*app, *backend);
        ASSERT_FALSE(HasFatalFailure());
      }
      const auto lastStep = Clock::now();
      std::string at;
      ASSERT_TRUE(app->waitFor(
          [&](const AppState& s) {
            at = s.route;
            return routeMatches(page->route, s.route) && !s.page.empty();
          },
          30s))
          << "wanted route " << page->route << ", at " << at;
      app->waitStill(10s, 300ms);
      const auto settled = Clock::now();
      const long turn = longestTurn(1500ms);
      EXPECT_LT(turn, kLongestTurnMs) << "the main loop stalled on " << page->route;

      const AppState s = app->state();
      int shownLong = 0;
      long longest = 0;
      for (const auto& t : s.texts) {
        longest = std::max(longest, chars(t.text));
        if (lengthened(t.text)) ++shownLong;
        EXPECT_LE(chars(t.text), kMostShown) << "an uncapped label " << t.id << ": " << t.text.substr(0, 120);
      }
      for (const auto& c : s.controls)
        EXPECT_LE(chars(c.name), kMostShown) << "an uncapped control name " << c.id << ": " << c.name.substr(0, 120);
      std::cout << "[long] " << w.name << " " << page->name << " route " << s.route << " lengthened labels "
                << shownLong << " longest label " << longest << " chars, way "
                << std::chrono::duration_cast<std::chrono::milliseconds>(lastStep - started).count()
                << " ms, last step to settled "
                << std::chrono::duration_cast<std::chrono::milliseconds>(settled - lastStep).count()
                << " ms, longest main-loop wait after " << turn << " ms\n";
      before = page;
    }
    app.reset();
    helper_.reset();
  }

  static inline DevBackend* backend = nullptr;
  std::unique_ptr<RealApp> app;
  std::shared_ptr<void> helper_;
};

TEST_P(LongTextsWalk, EveryShownTextIsCappedWide) { walk({"wide", 1280, 720, false}); }

// The narrowest window with answers that are huge as well as long.
TEST_P(LongTextsWalk, HugeAnswersAtTheNarrowestWidth) { walk({"narrow-huge", 360, 720, true}); }

std::string tourName(const ::testing::TestParamInfo<std::size_t>& info) {
  const auto& pages = tours()[info.param].pages;
  std::string name = pages.front()->name;
  if (pages.size() > 1) name += "_to_" + pages.back()->name;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Tours, LongTextsWalk, ::testing::ValuesIn(tourIndexes()), tourName);

}  // namespace
}  // namespace sorvani::testing
