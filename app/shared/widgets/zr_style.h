#pragma once
// Shared drawing helpers of the UI kit: the theme's colours as Cairo sees them, the kit's
// stylesheet, easing curves, frame-clock tweens and the window width a control lays out by.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/shared/widgets/gtk_resource_guard.h"
#include "app/core/theme/color_scheme.h"
#include "app/shared/widgets/zr_window_shown.h"

namespace sorvani::app {

// The colour scheme in effect for `widget`: the named colours of the theme stylesheet
// (@zr_primary, ...) where the stylesheet defines them, else the light or dark brand
// scheme (by the stylesheet's background lightness).
ColorScheme zrColorsOf(Gtk::Widget& widget);
// The scheme of the current stylesheet for the default screen (no widget at hand).
ColorScheme zrDefaultColors();
// Drops the cached scheme (the theme controller's changes do this by themselves).
void zrForgetColors();

void zrSetSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double extraOpacity = 1.0);
Gdk::RGBA zrRgba(Color c, double extraOpacity = 1.0);
// "a over b" (both may be translucent; the result is opaque when b is).
Color zrBlend(Color top, Color bottom);

// Installs the kit's stylesheet on the default screen once (idempotent).
void ensureZrStyles();

// Adds CSS classes to a widget.
void zrAddClasses(Gtk::Widget& w, std::initializer_list<const char*> classes);
// A label for text that may come from outside: plain text, never markup.
Gtk::Label* zrLabel(const std::string& text, std::initializer_list<const char*> classes = {});
// Sets a widget's accessible name (screen readers) and returns it.
template <class W>
W* zrAccessible(W* w, const std::string& name) {
  w->get_accessible()->set_name(name);
  return w;
}

// Easing curves, t in 0..1.
double easeOutCubic(double t);
double easeInCubic(double t);
double easeOut(double t);  // the standard "ease-out" cubic-bezier(0, 0, 0.58, 1)

// A tween on the widget's frame clock: calls `step(progress)` with 0..1 (eased by the
// caller) every frame for `durationMs`, then `done`. Stopping or destroying it cancels.
class ZrTween {
 public:
  ZrTween() = default;
  ~ZrTween() { stop(); }
  ZrTween(const ZrTween&) = delete;
  ZrTween& operator=(const ZrTween&) = delete;
  void start(Gtk::Widget& widget, int durationMs, std::function<void(double)> step,
             std::function<void()> done = {}, bool reverse = false);
  void stop();
  bool running() const { return id_ != 0; }
  double value() const { return value_; }

 private:
  Gtk::Widget* widget_ = nullptr;
  guint id_ = 0;
  gint64 start_ = 0;
  int duration_ = 0;
  bool reverse_ = false;
  double value_ = 0;
  std::function<void(double)> step_;
  std::function<void()> done_;
  sigc::connection destroyed_;
  static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer self);
};

// A repeating animation value 0..1 with a period, driven by the frame clock only while the
// widget is mapped and its window can be seen (an unmapped control, or one in a minimised or
// covered window, costs nothing).
class ZrRepeatingAnimation {
 public:
  explicit ZrRepeatingAnimation(Gtk::Widget& widget, double periodMs, std::function<void(double)> onFrame);
  ~ZrRepeatingAnimation();
  void setPeriod(double periodMs);
  double value() const { return value_; }
  double periodMs() const { return period_; }
  bool ticking() const { return id_ != 0; }

 private:
  void startTicking();
  void stopTicking();
  static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer self);
  Gtk::Widget& widget_;
  double period_;
  std::function<void(double)> onFrame_;
  guint id_ = 0;
  gint64 origin_ = -1;
  double value_ = 0;
  sigc::connection map_, unmap_;
  std::unique_ptr<ZrWindowShownWatch> shown_;
  GtkResourceGuard guard_;  // last: released first
};

// The width of the app window that `w` is in (its toplevel), or the screen width when it is
// not in a window yet.
double zrWindowWidth(Gtk::Widget& w);
double zrWindowHeight(Gtk::Widget& w);
// Calls `fn(width)` whenever the window width of `w` changes (after the allocation, on idle).
// The connection ends with the widget.
void zrOnWindowWidthChanged(Gtk::Widget& w, std::function<void(double)> fn);

// Queues a redraw of a drawn control whenever its style (the theme) changes.
void zrRedrawOnStyle(Gtk::Widget& w);

// Pango layout helpers for drawing text with the widget's font.
Glib::RefPtr<Pango::Layout> zrTextLayout(Gtk::Widget& w, const std::string& text, double sizePx, int weight);

}  // namespace sorvani::app
