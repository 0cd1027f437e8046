/*
 * Tracks, for each toplevel window, whether it is minimised, withdrawn or fully covered, and
 * reports when that answer flips. The first query from a widget in a window puts one WindowShown
 * record on the toplevel and hooks its window-state and visibility events; later queries share
 * that record. The event handlers feed WindowShown::set, whose signal reaches ZrWindowShownWatch
 * and becomes a pause or resume call. A watch attaches on map and detaches on unmap.
 */
#include "app/shared/widgets/zr_window_shown.h"

namespace sorvani::app {

namespace {

constexpr char kKey[] = "zr-window-shown";

// Kept on the toplevel as object data; dies with it.
struct WindowShown {
  bool iconified = false;
  bool obscured = false;
  sigc::signal<void(bool)> changed;
  bool shown() const { return !iconified && !obscured; }
  void set(bool iconic, bool covered) {
    bool before = shown();
    iconified = iconic;
    obscured = covered;
    // Emits only when the combined answer flips: a covered window (false, true) that is then
    // minimised (true, true) stays not shown, so watchers hear nothing.
    if (shown() != before) changed.emit(shown());
  }
};

gboolean onWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
  auto* s = static_cast<WindowShown*>(data);
  bool iconic = ev->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
  s->set(iconic, s->obscured);
  return FALSE;
}

gboolean onVisibility(GtkWidget*, GdkEventVisibility* ev, gpointer data) {
  auto* s = static_cast<WindowShown*>(data);
  s->set(s->iconified, ev->state == GDK_VISIBILITY_FULLY_OBSCURED);
  return FALSE;
}

WindowShown* stateOf(Gtk::Widget& w) {
  GtkWidget* top = gtk_widget_get_toplevel(w.gobj());
  // For a widget outside a window GTK returns its topmost ancestor, which may be a plain
  // container, so a non-null result is not enough.
  if (!top || !gtk_widget_is_toplevel(top)) return nullptr;
  auto* s = static_cast<WindowShown*>(g_object_get_data(G_OBJECT(top), kKey));
  if (s) return s;
  s = new WindowShown;
  g_object_set_data_full(G_OBJECT(top), kKey, s, [](gpointer p) { delete static_cast<WindowShown*>(p); });
  // Visibility events are only sent to windows that ask for them.
  gtk_widget_add_events(top, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  if (GdkWindow* win = gtk_widget_get_window(top)) {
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
  if (!s) return {};
  return s->changed.connect(std::move(fn));
}

ZrWindowShownWatch::ZrWindowShownWatch(Gtk::Widget& widget, std::function<void()> pause, std::function<void()> resume)
    : widget_(widget), pause_(std::move(pause)), resume_(std::move(resume)) {
  map_ = widget_.signal_map().connect([this] { attach(); }, false);
  unmap_ = widget_.signal_unmap().connect([this] {
    watch_.disconnect();
    // Back to the default, since nothing updates it until the next map reads the window again.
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
  // Takes the current state without calling pause or resume, so the owner has to read shown()
  // itself when it starts.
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

}  // namespace sorvani::app
