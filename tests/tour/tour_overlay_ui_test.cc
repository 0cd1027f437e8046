// The tour's overlay on a real window (Xvfb): a step that stands still lets the frame clock
// sleep, the cut-out and the tooltip still follow a target that scrolls or moves, and a
// target laid out only after its step began is still scrolled to.
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "sorvani/async/run.h"
#include "support/time_scale.h"
#include "support/widget_finders.h"

namespace sorvani::app {
namespace {

using namespace std::chrono_literals;

class TourOverlayUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }

  void SetUp() override {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 600);
    auto* host = Gtk::make_managed<Gtk::Overlay>();
    host_ = host;
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column_ = column;
    target_ = Gtk::make_managed<Gtk::Label>("Tagesziel");
    target_->set_size_request(200, 80);
    target_->set_halign(Gtk::ALIGN_START);
    target_->set_margin_top(100);
    column->pack_start(*target_, Gtk::PACK_SHRINK);
    auto* below = Gtk::make_managed<Gtk::Label>("");
    below->set_size_request(-1, 1200);
    column->pack_start(*below, Gtk::PACK_SHRINK);
    scroller_->add(*column);
    host->add(*scroller_);
    window_->add(*host);
    productTourShowcaseTarget(*target_, product_tour_keys::homeGoalCard);
    overlay_ = std::make_unique<GuidedOverlay>(*host);
    window_->show_all();
    ASSERT_TRUE(async::runUntil([&] { return target_->get_mapped() && clock(); }, 5s));
  }

  void TearDown() override {
    overlay_.reset();
    window_.reset();
    async::drainPending();
  }

  GdkFrameClock* clock() { return gtk_widget_get_frame_clock(GTK_WIDGET(window_->gobj())); }

  // Frames the window's clock ran while the loop turned for `span`.
  gint64 framesDuring(std::chrono::milliseconds span) {
    const gint64 before = gdk_frame_clock_get_frame_counter(clock());
    async::runUntil([] { return false; }, span);
    return gdk_frame_clock_get_frame_counter(clock()) - before;
  }

  // Runs until a whole stretch passes without a frame; false when frames never stop. Under the
  // sanitizers on a loaded machine, a scroll's last frames come slower and take longer to end.
  bool settles() {
    for (int i = 0; i < 15 * sorvani::testing::timeScale(); ++i) {
      if (framesDuring(200ms) == 0) return true;
    }
    return false;
  }

  // Where the tooltip belongs: 12 px below the target, in the host's coordinates.
  std::optional<int> belowTarget() {
    int x = 0, y = 0;
    if (!target_->translate_coordinates(*host_, 0, 0, x, y)) return std::nullopt;
    return y + target_->get_allocated_height() + 12;
  }

  std::optional<int> tooltipY() {
    auto* tip = overlay_->tooltip();
    int x = 0, y = 0;
    if (!tip || !tip->get_mapped() || !tip->translate_coordinates(*host_, 0, 0, x, y)) return std::nullopt;
    return y;
  }

  void startStep() {
    overlay_->start({product_tour_keys::homeGoalCard});
    ASSERT_TRUE(async::runUntil([&] { return overlay_->currentTarget() == target_ && tooltipY(); }, 5s));
  }

  std::unique_ptr<Gtk::Window> window_;
  Gtk::Widget* host_ = nullptr;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  Gtk::Label* target_ = nullptr;
  Gtk::Box* column_ = nullptr;
  std::unique_ptr<GuidedOverlay> overlay_;
};

TEST_F(TourOverlayUiTest, AStillStepAndAnEndedOneAskForNoFrames) {
  ASSERT_NO_FATAL_FAILURE(startStep());
  // A few stray frames (an X event, a late layout on a busy machine or under the sanitizers; 4
  // were seen with every core busy) are not a tick: the fault this guards is a clock running
  // at 60 a second, 36 and 24 frames in these spans.
  EXPECT_TRUE(settles()) << "the frame clock kept running under a step that does not move";
  EXPECT_LE(framesDuring(600ms), 8);
  overlay_->stop();
  EXPECT_TRUE(settles());
  EXPECT_LE(framesDuring(400ms), 8);
}

// The tooltip sits 12 px below the target: it moves by what the target moved.
TEST_F(TourOverlayUiTest, TheTooltipFollowsATargetThatScrollsOrMoves) {
  ASSERT_NO_FATAL_FAILURE(startStep());
  ASSERT_TRUE(settles());
  struct Move {
    const char* name;
    std::function<void()> apply;
    int dy;
  };
  const Move moves[] = {
      {"scrolled up by 40", [this] { scroller_->get_vadjustment()->set_value(40); }, -40},
      {"pushed down by 120", [this] { target_->set_margin_top(220); }, 120},
  };
  const auto scale = sorvani::testing::timeScale();
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    // In its place first: on a loaded machine a stretch without frames can come before the
    // frame that places it.
    ASSERT_TRUE(async::runUntil([&] { return tooltipY() && tooltipY() == belowTarget(); }, 5s * scale))
        << "tooltip at " << tooltipY().value_or(-1) << ", not below the target at " << belowTarget().value_or(-1);
    const int before = *tooltipY();
    m.apply();
    EXPECT_TRUE(async::runUntil([&] { return tooltipY() == before + m.dy; }, 3s * scale))
        << "tooltip at " << tooltipY().value_or(-1) << ", wanted " << before + m.dy;
    EXPECT_EQ(tooltipY(), belowTarget());
    // Once it has followed, the clock sleeps again.
    EXPECT_TRUE(settles());
  }
}

// A step whose page built its target within the same frame (a busy machine): the target is
// mapped but not laid out when the step starts, and once laid out it lies far below the
// window. It is scrolled into view, and the tooltip never leaves the window.
TEST_F(TourOverlayUiTest, ATargetBuiltInTheStepsFrameIsScrolledToAndTheTooltipStaysInside) {
  ASSERT_TRUE(settles());
  auto* late = Gtk::make_managed<Gtk::Label>("Module");
  late->set_size_request(200, 80);
  late->set_halign(Gtk::ALIGN_START);
  column_->pack_start(*late, Gtk::PACK_SHRINK);
  productTourShowcaseTarget(*late, product_tour_keys::homeModulesCard);
  late->show();
  ASSERT_TRUE(late->get_mapped());
  ASSERT_LE(late->get_allocated_height(), 1) << "the target must not be laid out yet";
  overlay_->start({product_tour_keys::homeModulesCard});

  const int H = host_->get_allocated_height();
  auto targetY = [&]() -> std::optional<int> {
    int x = 0, y = 0;
    if (late->get_allocated_height() <= 1 || !late->translate_coordinates(*host_, 0, 0, x, y)) return std::nullopt;
    return y;
  };
  auto tooltipInside = [&] {
    const auto y = tooltipY();
    return y && *y >= 0 && *y + overlay_->tooltip()->get_allocated_height() <= H;
  };
  const auto scale = sorvani::testing::timeScale();
  EXPECT_TRUE(async::runUntil([&] { return targetY() && *targetY() >= 0 && *targetY() + 80 <= H && tooltipInside(); },
                              5s * scale))
      << "target at " << targetY().value_or(-1) << ", tooltip at " << tooltipY().value_or(-1) << " in a host " << H
      << " high";
  // It stays so once the frames stop.
  EXPECT_TRUE(settles());
  EXPECT_TRUE(tooltipInside()) << "tooltip at " << tooltipY().value_or(-1);
  EXPECT_TRUE(targetY() && *targetY() + 80 <= H) << "target at " << targetY().value_or(-1);
}

}  // namespace
}  // namespace sorvani::app
