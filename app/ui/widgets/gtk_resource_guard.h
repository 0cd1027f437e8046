#pragma once
// The one rule for C++ objects that hold a GTK resource of a widget (a tick callback, a
// child to wipe, a handler): release it through a GtkResourceGuard on that widget.
//
// A widget can be destroyed from either side. From C++ (delete, a parent's C++ destructor)
// the owner's destructor runs while the widget and its children are whole. From GTK
// (gtk_widget_destroy of an ancestor) "destroy" runs first and GTK frees the children and
// the widget's tick callbacks; the owner's C++ destructor runs only afterwards, when neither
// may be touched. The guard runs `release` exactly once, at whichever comes first: the
// widget's "destroy" (user handlers run before GTK's own, so children are still alive) or
// the guard's own destruction. After "destroy" the guard never touches the widget again.

#include <functional>
#include <utility>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace sorvani::app {

class GtkResourceGuard {
 public:
  GtkResourceGuard(Gtk::Widget& widget, std::function<void()> release)
      : widget_(widget.gobj()), release_(std::move(release)) {
    handler_ = g_signal_connect(widget_, "destroy", G_CALLBACK(&GtkResourceGuard::onDestroy), this);
  }
  ~GtkResourceGuard() { releaseNow(); }
  GtkResourceGuard(const GtkResourceGuard&) = delete;
  GtkResourceGuard& operator=(const GtkResourceGuard&) = delete;

  // Whether the widget may still be touched.
  bool widgetAlive() const noexcept { return widget_ != nullptr; }

  // Runs the release now (if it has not run) and stops watching.
  void releaseNow() {
    if (widget_ && handler_) g_signal_handler_disconnect(widget_, handler_);
    handler_ = 0;
    if (auto r = std::exchange(release_, nullptr)) r();
  }

 private:
  static void onDestroy(GtkWidget*, gpointer self) {
    auto* g = static_cast<GtkResourceGuard*>(self);
    g->releaseNow();
    g->widget_ = nullptr;
  }

  GtkWidget* widget_;
  gulong handler_ = 0;
  std::function<void()> release_;
};

}  // namespace sorvani::app
