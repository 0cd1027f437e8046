// Animations stop while the learner cannot see the window (minimised, or covered by another
// window) and go on when it is seen again. On an X server of the test's own: covering
// windows must not land on the other tests' windows.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/features/onboarding/presentation/frame_anim.h"
#include "app/shared/widgets/zr_style.h"
#include "app/shared/widgets/zr_window_shown.h"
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
         [](WindowShownTest& t) {
           XSetWindowAttributes a{};
           a.override_redirect = True;
           t.cover_ = XCreateWindow(t.dpy_, DefaultRootWindow(t.dpy_), 0, 0, 800, 600, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWOverrideRedirect, &a);
           XMapRaised(t.dpy_, t.cover_);
           XFlush(t.dpy_);
         },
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
  int ticks = 0;
  FrameAnim loop(area_, 1000, FrameAnim::Mode::pingPong, [&] { ++ticks; });
  loop.start();
  ASSERT_GT(framesDuring(300ms, frames), 3);
  for (const auto& way : ways()) {
    SCOPED_TRACE(way.name);
    way.hide(*this);
    ASSERT_TRUE(async::runUntil([&] { return !zrWindowShown(area_); }, 5s));
    EXPECT_FALSE(repeating.ticking());
    EXPECT_EQ(framesDuring(300ms, frames), 0);
    EXPECT_EQ(framesDuring(100ms, ticks), 0);
    EXPECT_TRUE(loop.running());  // paused, not stopped: it goes on when seen

    way.reveal(*this);
    ASSERT_TRUE(async::runUntil([&] { return zrWindowShown(area_); }, 5s));
    EXPECT_TRUE(repeating.ticking());
    EXPECT_GT(framesDuring(300ms, frames), 3);
    EXPECT_GT(framesDuring(300ms, ticks), 3);
  }
  // A loop stopped while hidden stays stopped when the window is seen again.
  ways()[0].hide(*this);
  ASSERT_TRUE(async::runUntil([&] { return !zrWindowShown(area_); }, 5s));
  loop.stop();
  ways()[0].reveal(*this);
  ASSERT_TRUE(async::runUntil([&] { return zrWindowShown(area_); }, 5s));
  EXPECT_EQ(framesDuring(200ms, ticks), 0);
}

}  // namespace
