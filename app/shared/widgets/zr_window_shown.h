#pragma once
// Whether the learner can see a widget's window at all: not minimised, not withdrawn and not
// fully covered by other windows (as far as the window system reports it). Animations pause
// while it is not, so a hidden window costs no frames.

#include <functional>

#include <gtkmm.h>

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

}  // namespace sorvani::app
