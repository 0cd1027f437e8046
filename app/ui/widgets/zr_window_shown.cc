/*
 * Tracks whether a toplevel window can be seen, and paces animations on one shared timer. Window
 * events update a WindowShown kept on the toplevel, whose signal reaches ZrWindowShownWatch and
 * from there an animation's pause and resume. ZrPacedAnimation subscribes to ZrBeat while it may
 * run, and dispatchBeat() steps the subscribers that are due. The subscriptions, the timer source
 * and the repaint flag live in one process-wide Beats, driven by the default main context.
 */
#include "app/ui/widgets/zr_window_shown.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace sorvani::app {

namespace {

constexpr char kKey[] = "zr-window-shown";

// Kept on the toplevel as object data; dies with it.
struct WindowShown {
  bool iconified = false;
  bool obscured = false;
  sigc::signal<void(bool)> changed;
  bool shown() const { return !iconified && !obscured; }
  // Emits only when the combined answer flips: a minimised window that also becomes covered sends
  // nothing new. The fields are set first, so slots see the new state.
  void set(bool iconic, bool covered) {
    bool before = shown();
    iconified = iconic;
    obscured = covered;
    if (shown() != before) changed.emit(shown());
  }
};

gboolean onWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
  auto* s = static_cast<WindowShown*>(data);
  bool iconic = ev->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
  // This event tells nothing about covering, so that flag is passed back as it was.
  s->set(iconic, s->obscured);
  return FALSE;
}

gboolean onVisibility(GtkWidget*, GdkEventVisibility* ev, gpointer data) {
  auto* s = static_cast<WindowShown*>(data);
  // A partly covered window still counts as shown.
  s->set(s->iconified, ev->state == GDK_VISIBILITY_FULLY_OBSCURED);
  return FALSE;
}

// Finds the toplevel's state or creates it on first use, connecting the event handlers just once
// per window. Null when the widget is not inside a toplevel.
WindowShown* stateOf(Gtk::Widget& w) {
  GtkWidget* top = gtk_widget_get_toplevel(w.gobj());
  if (!top || !gtk_widget_is_toplevel(top)) return nullptr;
  auto* s = static_cast<WindowShown*>(g_object_get_data(G_OBJECT(top), kKey));
  if (s) return s;
  s = new WindowShown;
  g_object_set_data_full(G_OBJECT(top), kKey, s, [](gpointer p) { delete static_cast<WindowShown*>(p); });
  // Visibility events are only sent to windows that ask for them.
  gtk_widget_add_events(top, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  if (GdkWindow* win = gtk_widget_get_window(top)) {
    // Read directly, since a state the window already has brings no event.
    s->iconified = gdk_window_get_state(win) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
    if (!gtk_widget_get_visible(top)) s->iconified = false;  // not shown yet: it is revealed later
  }
  g_signal_connect(top, "window-state-event", G_CALLBACK(onWindowState), s);
  g_signal_connect(top, "visibility-notify-event", G_CALLBACK(onVisibility), s);
  return s;
}

}  // namespace

bool zrWindowShown(Gtk::Widget& w) {
  auto* s = stateOf(w);
  return !s || s->shown();
}

sigc::connection zrWatchWindowShown(Gtk::Widget& w, std::function<void(bool)> fn) {
  auto* s = stateOf(w);
  // An empty connection, on which disconnect() does nothing.
  if (!s) return {};
  return s->changed.connect(std::move(fn));
}

ZrWindowShownWatch::ZrWindowShownWatch(Gtk::Widget& widget, std::function<void()> pause, std::function<void()> resume)
    : widget_(widget), pause_(std::move(pause)), resume_(std::move(resume)) {
  // Connected with after = false so that shown_ is refreshed before the owner's ordinary map
  // handlers read it.
  map_ = widget_.signal_map().connect([this] { attach(); }, false);
  unmap_ = widget_.signal_unmap().connect([this] {
    watch_.disconnect();
    // Back to the default, since the widget may be mapped next in another window, where attach()
    // asks afresh.
    shown_ = true;
  });
  if (widget_.get_mapped()) attach();
}

ZrWindowShownWatch::~ZrWindowShownWatch() {
  map_.disconnect();
  unmap_.disconnect();
  watch_.disconnect();
}

void ZrWindowShownWatch::attach() {
  watch_.disconnect();
  // Only records the state; starting the animation on map is left to the owner.
  shown_ = zrWindowShown(widget_);
  watch_ = zrWatchWindowShown(widget_, [this](bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (!widget_.get_mapped()) return;
    if (shown) {
      if (resume_) resume_();
    } else if (pause_) {
      pause_();
    }
  });
}

// ---------------------------------------------------------------------------------------

namespace {

// Beats fall on whole multiples of a 60 Hz frame in monotonic time: a slower rate's beats
// are then also beats of every faster rate it divides, and share their wake-ups.
constexpr std::int64_t kFrameUs = 16667;

struct BeatSub {
  std::int64_t intervalUs;
  // Monotonic time in microseconds, a whole multiple of intervalUs.
  std::int64_t due;
  ZrBeat::Step step;
  bool follower;
};

struct Beats {
  std::map<std::uint64_t, BeatSub> subs;
  GSource* source = nullptr;
  std::uint64_t nextId = 1;
  bool repaintQueued = false;
};

Beats& beats() {
  static Beats b;
  return b;
}

// Strictly later than now: with an interval of 33334, 50000 gives 66668, and so does 33334 itself.
std::int64_t nextBeat(std::int64_t now, std::int64_t interval) { return (now / interval + 1) * interval; }

// Sets the wake-up to the earliest due time; needs an existing source.
void arm() {
  auto& b = beats();
  std::int64_t due = INT64_MAX;
  for (const auto& [id, sub] : b.subs) due = std::min(due, sub.due);
  g_source_set_ready_time(b.source, due);
}

gboolean dispatchBeat(GSource*, GSourceFunc, gpointer) {
  auto& b = beats();
  std::int64_t now = g_get_monotonic_time();
  // Everything due by now (give or take a millisecond of timer slack) steps on this beat.
  std::vector<std::uint64_t> due;
  // Two passes put followers last, so they can see a repaint noted by the others.
  for (bool followers : {false, true}) {
    for (auto& [id, sub] : b.subs) {
      if (sub.follower == followers && sub.due <= now + 1000) due.push_back(id);
    }
  }
  // Cleared before the steps so that it speaks of this beat alone.
  b.repaintQueued = false;
  // Ids are collected first because a step may add or end subscriptions while the map is in use.
  for (auto id : due) {
    auto it = b.subs.find(id);  // an earlier step may have ended it
    if (it == b.subs.end()) continue;
    // The same 1000 µs of slack as above: waking at 33000 for beat 33334 must give 66668, not
    // 33334 again. Missed beats are skipped, not caught up.
    it->second.due = nextBeat(now + 1000, it->second.intervalUs);
    auto step = it->second.step;  // the step may end its own subscription
    step(now);
  }
  // The last subscriber may have left during a step, taking the source with it.
  if (b.source) arm();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs beatFuncs = {nullptr, nullptr, dispatchBeat, nullptr, nullptr, nullptr};

}  // namespace

std::uint64_t ZrBeat::subscribe(double framesPerSecond, Step step, bool follower) {
  auto& b = beats();
  // Rates are rounded to whole frames: 24 a second is 2.5 frames, so 3, which makes 20 a second.
  // The result is at least 1 frame and at most 600.
  auto frames = std::max<std::int64_t>(1, std::llround(60 / std::max(framesPerSecond, 0.1)));
  std::int64_t interval = frames * kFrameUs;
  // Ids start at 1, which leaves 0 to mean "not subscribed" in ZrPacedAnimation.
  std::uint64_t id = b.nextId++;
  b.subs.emplace(id, BeatSub{interval, nextBeat(g_get_monotonic_time(), interval), std::move(step), follower});
  if (!b.source) {
    b.source = g_source_new(&beatFuncs, sizeof(GSource));
    g_source_set_name(b.source, "zr-beat");
    g_source_attach(b.source, nullptr);
  }
  arm();
  return id;
}

void ZrBeat::noteRepaint() { beats().repaintQueued = true; }

bool ZrBeat::repaintQueued() { return beats().repaintQueued; }

void ZrBeat::unsubscribe(std::uint64_t id) {
  auto& b = beats();
  // The timer is not re-armed here: at worst it wakes once with nothing due and arms itself again.
  b.subs.erase(id);
  if (b.subs.empty() && b.source) {
    g_source_destroy(b.source);
    g_source_unref(b.source);
    b.source = nullptr;
  }
}

ZrPacedAnimation::ZrPacedAnimation(Gtk::Widget& widget, double periodMs, double framesPerSecond,
                                   std::function<void(double)> onStep, bool follower)
    : widget_(widget),
      period_(periodMs),
      fps_(framesPerSecond),
      follower_(follower),
      onStep_(std::move(onStep)),
      guard_(widget, [this] {
        map_.disconnect();
        unmap_.disconnect();
        // With shown_ gone start() refuses, so nothing can subscribe again after the stop below.
        shown_.reset();
        stop();
      }) {
  shown_ = std::make_unique<ZrWindowShownWatch>(
      widget_, [this] { stop(); }, [this] { start(); });
  map_ = widget_.signal_map().connect([this] { start(); });
  unmap_ = widget_.signal_unmap().connect([this] { stop(); });
  if (widget_.get_mapped()) start();
}

// The subscribed step captures this, so it must end with the object.
ZrPacedAnimation::~ZrPacedAnimation() { stop(); }

void ZrPacedAnimation::start() {
  if (id_ || !guard_.widgetAlive() || !shown_ || !shown_->shown()) return;
  origin_ = -1;  // goes on from the value it stopped at
  id_ = ZrBeat::subscribe(
      fps_, [this](std::int64_t now) { step(now); }, follower_);
}

void ZrPacedAnimation::stop() {
  if (id_) ZrBeat::unsubscribe(id_);
  id_ = 0;
}

void ZrPacedAnimation::step(std::int64_t now) {
  // With value_ 0.5 and a period of 4000 ms the origin lies 2 seconds back, so the first step
  // repeats 0.5 instead of jumping.
  if (origin_ < 0) origin_ = now - static_cast<std::int64_t>(value_ * period_ * 1000);
  double elapsed = (now - origin_) / 1000.0;
  value_ = std::fmod(elapsed, period_) / period_;
  if (onStep_) onStep_(value_);
}

}  // namespace sorvani::app
