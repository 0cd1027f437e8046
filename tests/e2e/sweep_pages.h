#pragma once
// The pages of the click sweep and the keyboard walk (e2e_sweep_test). A module adds its
// pages with one entry each in sweep_pages.cc: how a learner gets there from a start, by
// clicking controls, and which controls the sweep must leave alone (with the reason).

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {

struct SweepPage {
  std::string name;  // the test's label
  Start start;       // where the learner begins
  // Controls clicked in order from the start (accessible name or widget name); "wait:<control>"
  // clicks nothing and waits until the control shows (a page that counts down first);
  // "tour:<n>" presses the guided tour's Next until its step n shows.
  std::vector<std::string> steps;
  std::string route;  // where the steps land: the page swept; "*" stands for any text (an attempt id)
  // Controls not clicked: widget or accessible name, and why (kept in the closing report).
  std::vector<std::pair<std::string, std::string>> skip = {};
  std::vector<std::string> args = {};  // launch arguments (links)
  // Which controls are swept: the page's own ("page"), or e.g. the app frame's banners
  // ("frame"). The consent banner is declined before the sweep unless "frame" is swept
  // from a first start.
  std::vector<std::string> areas = {"page"};
  // Set when the keyboard walk of this page is known to fail: why (kept in the closing report).
  std::string walkKnownBroken = {};
  // Past the clicks of `steps`: what else it takes to get there, by real input (typing, a
  // click once the server has answered) and by the others' part through the dev back end's
  // control endpoints (a partner who joins, the centre that releases a result). What it
  // returns lives as long as the app on the page (a partner's process). Null for most pages.
  std::function<std::shared_ptr<void>(RealApp&, DevBackend&)> then = {};
};

// Readable test names in the ctest list.
inline void PrintTo(const SweepPage& p, std::ostream* os) { *os << p.name; }

const std::vector<SweepPage>& sweepPages();

// Whether the app's route is the page's route, "*" standing for any text (see SweepPage::route).
bool routeMatches(const std::string& pattern, const std::string& route);

// The shell's own controls (sidebar, bars) are swept once, on this page, not on every page.
const SweepPage& shellChromePage();

}  // namespace sorvani::testing
