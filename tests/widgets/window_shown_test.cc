// Animations stop while the learner cannot see the window (minimised, or covered by another
// window) and go on when it is seen again. On an X server of the test's own: covering
// windows must not land on the other tests' windows.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/features/onboarding/presentation/frame_anim.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_window_shown.h"
#include "sorvani/async/run.h"

// Last: Xlib's macros (None, ...) clash with names in the headers above.
#include <gdk/gdkx.h>

#include "support/screen_watch.h"

using namespace std::chrono_literals;
using namespace sorvani;
using namespace sorvani::app;

namespace {

sorvani::testing::OwnXServer* server = nullptr;

class WindowShownTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!server) {
      server = new sorvani::testing::OwnXServer(800, 600);
      if (server->ok()) setenv("DISPLAY", server->name().c_str(), 1);
      gtk_init(nullptr, nullptr);
      Gtk::Main::init_gtkmm_internals();
    }
  }
  static void TearDownTestSuite() {
    // Off the server before it ends (else GDK exits on the lost connection).
    if (auto* display = gdk_display_get_default()) gdk_display_close(display);
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!server->ok()) GTEST_SKIP() << "no Xvfb to start";
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(400, 300);
    window_->add(area_);
    window_->show_all();
    ASSERT_TRUE(async::runUntil([&] { return area_.get_mapped() && zrWindowShown(area_); }, 5s));
    dpy_ = server->display();
    xid_ = GDK_WINDOW_XID(window_->get_window()->gobj());
  }
  void TearDown() override {
    window_.reset();
    async::drainPending();
  }

  // Frames counted by `count` over a stretch of the main loop.
  int framesDuring(std::chrono::milliseconds span, const int& count) {
    int before = count;
    async::runUntil([] { return false; }, span);
    return count - before;
  }

  // Each way the window can stop being seen, and back.
  struct Way {
    const char* name;
    std::function<void(WindowShownTest&)> hide, reveal;
  };
  static std::vector<Way> ways() {
    return {
        {"covered by another window",
         [](WindowShownTest& t) { t.cover_ = sorvani::testing::coverScreen(t.dpy_, 800, 600); },
         [](WindowShownTest& t) {
           XDestroyWindow(t.dpy_, t.cover_);
           XFlush(t.dpy_);
         }},
        // What a window manager does when the learner minimises the window, and restores it.
        {"minimised",
         [](WindowShownTest& t) {
           XUnmapWindow(t.dpy_, t.xid_);
           XFlush(t.dpy_);
         },
         [](WindowShownTest& t) {
           XMapWindow(t.dpy_, t.xid_);
           XFlush(t.dpy_);
         }},
    };
  }

  std::unique_ptr<Gtk::Window> window_;
  Gtk::DrawingArea area_;
  Display* dpy_ = nullptr;
  Window xid_ = 0, cover_ = 0;
};

TEST_F(WindowShownTest, RepeatingAnimationsStopWhileTheWindowCannotBeSeen) {
  int frames = 0;
  ZrRepeatingAnimation repeating(area_, 1000, [&](double) { ++frames; });
  int steps = 0;
  ZrPacedAnimation paced(area_, 1000, 30, [&](double) { ++steps; });
  int ticks = 0;
  FrameAnim loop(area_, 1000, FrameAnim::Mode::pingPong, [&] { ++ticks; });
  loop.start();
  int beats = 0;
  FrameAnim pacedLoop(area_, 1000, FrameAnim::Mode::repeat, [&] { ++beats; });
  pacedLoop.setPace(30);
  pacedLoop.start();
  ASSERT_GT(framesDuring(300ms, frames), 3);
  for (const auto& way : ways()) {
    SCOPED_TRACE(way.name);
    way.hide(*this);
    ASSERT_TRUE(async::runUntil([&] { return !zrWindowShown(area_); }, 5s));
    EXPECT_FALSE(repeating.ticking());
    EXPECT_FALSE(paced.ticking());
    EXPECT_EQ(framesDuring(300ms, frames), 0);
    EXPECT_EQ(framesDuring(100ms, ticks), 0);
    EXPECT_EQ(framesDuring(100ms, steps), 0);
    EXPECT_EQ(framesDuring(100ms, beats), 0);
    EXPECT_TRUE(loop.running());  // paused, not stopped: it goes on when seen
    EXPECT_TRUE(pacedLoop.running());

    way.reveal(*this);
    ASSERT_TRUE(async::runUntil([&] { return zrWindowShown(area_); }, 5s));
    EXPECT_TRUE(repeating.ticking());
    EXPECT_TRUE(paced.ticking());
    EXPECT_GT(framesDuring(300ms, frames), 3);
    EXPECT_GT(framesDuring(300ms, ticks), 3);
    EXPECT_GT(framesDuring(300ms, steps), 3);
    EXPECT_GT(framesDuring(300ms, beats), 3);
  }
  // A loop stopped while hidden stays stopped when the window is seen again.
  ways()[0].hide(*this);
  ASSERT_TRUE(async::runUntil([&] { return !zrWindowShown(area_); }, 5s));
  loop.stop();
  pacedLoop.stop();
  ways()[0].reveal(*this);
  ASSERT_TRUE(async::runUntil([&] { return zrWindowShown(area_); }, 5s));
  EXPECT_EQ(framesDuring(200ms, ticks), 0);
  EXPECT_EQ(framesDuring(200ms, beats), 0);
}

// Motions paced below the screen's rate share their wake-ups: every step of a slower rate
// that divides a faster one falls on a step of the faster, so their repaints make one frame.
TEST_F(WindowShownTest, PacedStepsOfDividingRatesFallOnTheSameBeats) {
  std::vector<std::int64_t> fast, slow;
  auto a = ZrBeat::subscribe(20, [&](std::int64_t now) { fast.push_back(now); });
  auto b = ZrBeat::subscribe(10, [&](std::int64_t now) { slow.push_back(now); });
  ASSERT_TRUE(async::runUntil([&] { return slow.size() >= 5; }, 5s));
  ZrBeat::unsubscribe(a);
  ZrBeat::unsubscribe(b);
  // At most as many steps as the rates ask for, not one per frame.
  EXPECT_GE(fast.size(), slow.size());
  EXPECT_LE(fast.size(), 2 * slow.size() + 2);
  for (auto t : slow) EXPECT_NE(std::find(fast.begin(), fast.end(), t), fast.end()) << t;
  // A step that ends its own subscription, or another's, leaves the beat running for the rest.
  int left = 0, kept = 0;
  std::uint64_t other = 0;
  std::uint64_t self = ZrBeat::subscribe(30, [&](std::int64_t) {
    ++left;
    ZrBeat::unsubscribe(self);
    ZrBeat::unsubscribe(other);
  });
  other = ZrBeat::subscribe(30, [&](std::int64_t) { ++left; });
  auto stays = ZrBeat::subscribe(30, [&](std::int64_t) { ++kept; });
  ASSERT_TRUE(async::runUntil([&] { return kept >= 3; }, 5s));
  ZrBeat::unsubscribe(stays);
  EXPECT_EQ(left, 1);
}

// A follower steps after the others on its beat, subscribed first or not, and learns whether
// one of them queued a repaint on that beat (and only that beat).
TEST_F(WindowShownTest, FollowersStepLastAndSeeTheBeatsRepaint) {
  std::vector<std::pair<std::int64_t, bool>> followed;
  std::vector<std::int64_t> painted;
  auto follower = ZrBeat::subscribe(
      20, [&](std::int64_t now) { followed.emplace_back(now, ZrBeat::repaintQueued()); }, true);
  int steps = 0;
  auto leader = ZrBeat::subscribe(20, [&](std::int64_t now) {
    if (++steps % 2) return;
    ZrBeat::noteRepaint();
    painted.push_back(now);
  });
  ASSERT_TRUE(async::runUntil([&] { return followed.size() >= 8; }, 5s));
  ZrBeat::unsubscribe(follower);
  ZrBeat::unsubscribe(leader);
  int seen = 0;
  for (auto [now, queued] : followed) {
    bool paintedThen = std::find(painted.begin(), painted.end(), now) != painted.end();
    EXPECT_EQ(queued, paintedThen) << now;
    seen += queued;
  }
  EXPECT_GE(seen, 3);
}

}  // namespace
