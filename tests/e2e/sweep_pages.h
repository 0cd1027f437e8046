#pragma once
// The pages of the click sweep and the keyboard walk (e2e_sweep_test). A module adds its
// pages with one entry each in sweep_pages.cc: how a learner gets there from a start, by
// clicking controls, and which controls the sweep must leave alone (with the reason).

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {

struct SweepPage {
  std::string name;   // the test's label
  Start start;        // where the learner begins
  std::vector<std::string> steps;  // controls clicked in order from the start (accessible name or widget name)
  // Where the steps land: the page swept. A trailing '*' stands for any rest (an id the
  // app makes up on the way).
  std::string route;
  // Controls not clicked: widget or accessible name, and why (kept in the closing report).
  std::vector<std::pair<std::string, std::string>> skip = {};
  std::vector<std::string> args = {};  // launch arguments (links)
  // Which controls are swept: the page's own ("page"), or e.g. the app frame's banners
  // ("frame"). The consent banner is declined before the sweep unless "frame" is swept.
  std::vector<std::string> areas = {"page"};
  // Set when the keyboard walk of this page is known to fail: why (kept in the closing report).
  std::string walkKnownBroken = {};
};

// Readable test names in the ctest list.
inline void PrintTo(const SweepPage& p, std::ostream* os) { *os << p.name; }

const std::vector<SweepPage>& sweepPages();

// Whether the app's route is the page's route (see SweepPage::route).
inline bool routeMatches(const std::string& pageRoute, const std::string& route) {
  if (!pageRoute.empty() && pageRoute.back() == '*')
    return route.compare(0, pageRoute.size() - 1, pageRoute, 0, pageRoute.size() - 1) == 0;
  return route == pageRoute;
}

// The shell's own controls (sidebar, bars) are swept once, on this page, not on every page.
const SweepPage& shellChromePage();

}  // namespace sorvani::testing
