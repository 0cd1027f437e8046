// The app's reachability check against a loopback probe: it repeats every 10 s for as long as
// the app runs, while the window is minimised or covered too. On an X server of the test's
// own: the covering window must not land on the other tests' windows.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/ui/widgets/zr_window_shown.h"
#include "sorvani/async/run.h"
#include "support/loopback_server.h"
#include "support/process_globals.h"
#include "support/widget_finders.h"

// Last: Xlib's macros (None, ...) clash with names in the headers above.
#include <gdk/gdkx.h>

#include "support/screen_watch.h"

using namespace sorvani::app;
namespace async = sorvani::async;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

sorvani::testing::OwnXServer* server = nullptr;

class ReachabilityWindowTest : public sorvani::testing::ProcessGlobalsTest {
 protected:
  static void SetUpTestSuite() {
    server = new sorvani::testing::OwnXServer(1280, 800);
    if (server->ok()) setenv("DISPLAY", server->name().c_str(), 1);
    sorvani::testing::initGtkOnce();
  }
  static void TearDownTestSuite() {
    // The app's display stays open, as it does until the app's process ends (closing it
    // under the running app trips GTK's own teardown); nothing reads from it after this.
    async::drainPending();
    delete server;
    server = nullptr;
  }
};

// Each way the learner stops seeing the window, and sees it again.
struct Way {
  const char* name;
  std::function<void()> hide, reveal;
};

TEST_F(ReachabilityWindowTest, ChecksEvery10sWhileTheWindowIsMinimisedOrCovered) {
  if (!server->ok()) GTEST_SKIP() << "no Xvfb to start";
  LoopbackServer probe;
  std::vector<Clock::time_point> checks;
  probe.on("/health", [&](Exchange& ex) {
    checks.push_back(Clock::now());
    ex.replyRaw(200, "text/plain", "");
  });
  setenv("SORVANI_PROBE_URL", (probe.baseUrl() + "/health").c_str(), 1);

  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* root = Gtk::manage(new Gtk::Box());
  window.add(*root);
  window.show_all();
  runApp({"--ignored"}, GTK_CONTAINER(root->gobj()), nullptr);
  ASSERT_TRUE(async::runUntil([&] { return !checks.empty(); }, 15s)) << "no first check";

  Display* dpy = server->display();
  const Window top = GDK_WINDOW_XID(window.get_window()->gobj());
  Window cover = 0;
  const std::vector<Way> ways = {
      // What a window manager does when the learner minimises the window, and restores it.
      {"minimised",
       [&] {
         XUnmapWindow(dpy, top);
         XFlush(dpy);
       },
       [&] {
         XMapWindow(dpy, top);
         XFlush(dpy);
       }},
      {"covered by another window", [&] { cover = sorvani::testing::coverScreen(dpy, 1280, 800); },
       [&] {
         XDestroyWindow(dpy, cover);
         XFlush(dpy);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    way.hide();
    ASSERT_TRUE(async::runUntil([&] { return !zrWindowShown(*root); }, 5s));
    // The next check comes 10 s after the one before ended, as while the window is seen
    // (a check ends within its 3 s time-out).
    const auto seen = checks.size();
    ASSERT_TRUE(async::runUntil([&] { return checks.size() >= seen + 1; }, 16s)) << "no check while hidden";
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(checks.back() - checks[checks.size() - 2]);
    EXPECT_GE(gap, 9500ms);
    EXPECT_LE(gap, 13000ms);
    way.reveal();
    ASSERT_TRUE(async::runUntil([&] { return zrWindowShown(*root); }, 5s));
  }
  for (const auto& call : probe.calls()) EXPECT_EQ(call.method, "HEAD");
}

}  // namespace
