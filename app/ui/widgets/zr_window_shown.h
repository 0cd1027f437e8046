#pragma once
// Whether the learner can see a widget's window at all: not minimised, not withdrawn and not
// fully covered by other windows (as far as the window system reports it). Animations pause
// while it is not, so a hidden window costs no frames.

#include <cstdint>
#include <functional>
#include <memory>

#include <gtkmm.h>

#include "app/ui/widgets/gtk_resource_guard.h"

namespace sorvani::app {

// True when `w` is in a toplevel window that is shown, not minimised and not fully covered.
// A widget outside a window counts as shown (it draws nothing anyway).
bool zrWindowShown(Gtk::Widget& w);

// Calls `fn(shown)` whenever that changes for the window `w` is in at the time of the call
// (call it once `w` is mapped). The connection is the caller's to end.
sigc::connection zrWatchWindowShown(Gtk::Widget& w, std::function<void(bool)> fn);

// Pauses and resumes a frame-clock animation with its widget's window: `resume` runs when the
// window is shown again, `pause` when it is minimised or covered, each only while the widget
// is mapped. The owner starts and stops its own ticking; this only reports the changes.
class ZrWindowShownWatch {
 public:
  ZrWindowShownWatch(Gtk::Widget& widget, std::function<void()> pause, std::function<void()> resume);
  ~ZrWindowShownWatch();
  ZrWindowShownWatch(const ZrWindowShownWatch&) = delete;
  ZrWindowShownWatch& operator=(const ZrWindowShownWatch&) = delete;
  // Whether a frame-clock animation of the widget should tick now.
  bool shown() const { return shown_; }

 private:
  void attach();
  Gtk::Widget& widget_;
  std::function<void()> pause_, resume_;
  bool shown_ = true;
  sigc::connection map_, unmap_, watch_;
};

// A shared timer for motions that need fewer frames than the screen shows: every motion
// subscribed at a rate is stepped from one wake-up on the same beat, so the repaints they
// queue land in one frame, and the frame clock sleeps between beats (a tick callback keeps
// it running 60 times a second even when nothing moves).
class ZrBeat {
 public:
  using Step = std::function<void(std::int64_t nowUs)>;
  // `step` runs about `framesPerSecond` times a second, on beats shared with every other
  // subscriber at a rate that divides it; ends with the returned id. A follower steps after
  // the others on the same beat, and can see whether one of them queued a repaint.
  static std::uint64_t subscribe(double framesPerSecond, Step step, bool follower = false);
  static void unsubscribe(std::uint64_t id);
  // Tells the followers of this beat that a frame will be painted anyway.
  static void noteRepaint();
  static bool repaintQueued();
};

// A repeating value 0..1 with a period, stepped on a ZrBeat at `framesPerSecond` while the
// widget is mapped and its window can be seen. Stopping keeps the value; it goes on from it.
class ZrPacedAnimation {
 public:
  ZrPacedAnimation(Gtk::Widget& widget, double periodMs, double framesPerSecond, std::function<void(double)> onStep,
                   bool follower = false);
  ~ZrPacedAnimation();
  ZrPacedAnimation(const ZrPacedAnimation&) = delete;
  ZrPacedAnimation& operator=(const ZrPacedAnimation&) = delete;
  double value() const { return value_; }
  double periodMs() const { return period_; }
  bool ticking() const { return id_ != 0; }

 private:
  void start();
  void stop();
  void step(std::int64_t nowUs);
  Gtk::Widget& widget_;
  double period_, fps_;
  bool follower_;
  std::function<void(double)> onStep_;
  std::uint64_t id_ = 0;
  std::int64_t origin_ = -1;
  double value_ = 0;
  sigc::connection map_, unmap_;
  std::unique_ptr<ZrWindowShownWatch> shown_;
  GtkResourceGuard guard_;  // last: released first
};

}  // namespace sorvani::app
