// A started app never shows a frame that is only the view's background colour where the page
// goes (banners at the edges may already be there): the window appears with the first page
// of the first route in place, on a first start (the slides) and on a later one (the
// welcome page). Nor a half-drawn page: the first frame that shows the page shows its texts
// and buttons at full opacity (its entrance may move them, never fade them in).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/screen_watch.h"

using namespace sorvani::testing;

namespace {

constexpr std::uint32_t kViewBackground = 0x000000;  // the runner's view colour

TEST(FirstFrame, AStartedAppNeverShowsOnlyTheViewBackground) {
  // White root window: a window mapped before anything painted it shows white, so a black
  // frame can only come from the view painting its background with nothing over it.
  OwnXServer x(1280, 800);
  ASSERT_TRUE(x.ok()) << "could not start Xvfb";
  struct Case {
    const char* name;
    const char* preferences;          // what a previous run left, or nothing
    std::vector<std::string> routes;  // of the first page
  };
  // The keyring is the test session's, shared with the tests beside this one and those before
  // it: a start may find a learner signed in and open on the home page.
  const Case cases[] = {
      {"first start", nullptr, {"/app-intro", "/home"}},
      {"later start", "{\"start_seen\":true}", {"/", "/home"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    if (c.preferences) home.writeData("sorvani/preferences.json", c.preferences);
    auto env = home.env();
    env.push_back("DISPLAY=" + x.name());
    const std::string probe = home.dir() + "/probe.sock";
    env.push_back("SORVANI_STATE_PROBE=" + probe);
    beginWatch(x.display());
    auto t0 = WatchClock::now();
    pid_t pid = spawnWith({SORVANI_RUNNER}, env);
    ASSERT_GT(pid, 0);
    FrameWatchOptions o;
    o.timeoutMs = 60000;
    o.blank = kViewBackground;
    o.pollMs = 4;
    o.afterContentMs = 1500;
    FrameWatch w = watchFrames(x.display(), pid, t0, o);
    PageWhole whole = waitPageWhole(probe, t0, 10000);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(w.error, "");
    EXPECT_GT(w.frames, 2);
    EXPECT_EQ(w.blankFrames, 0) << "first frame without a page (view background only) at " << w.blankAtMs
                                << " ms, window mapped at " << w.mappedMs << " ms, page at " << w.contentMs << " ms";
    ASSERT_GE(whole.ms, 0) << "the page never showed all its texts and buttons at full opacity";
    EXPECT_NE(std::find(c.routes.begin(), c.routes.end(), whole.route), c.routes.end()) << whole.route;
    EXPECT_EQ(whole.fadedFrames, 0) << "frames that showed " << whole.route
                                    << " with faded texts or buttons before it was whole at " << whole.ms << " ms";
  }
}

}  // namespace
