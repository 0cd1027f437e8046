#include "app/ui/widgets/zr_window_size.h"

#include <memory>
#include <utility>

namespace sorvani::app {

namespace {
// A window that has not been shown yet will open at its default size: pages built before it
// appears (the first page) lay out for that size, not the screen's, and so need no second
// layout in the first frames.
bool unshownWindowSize(Gtk::Widget* top, int& width, int& height) {
  auto* window = dynamic_cast<Gtk::Window*>(top);
  if (!window || window->get_visible()) return false;
  window->get_size(width, height);
  return width > 1 && height > 1;
}
}  // namespace

namespace {
// A page is built before the router puts it into the window: it lays out for the app's
// shown window, not for the screen. Laid out for the screen, a narrow window would first
// grow to the wide layout's minimum and then keep that width.
Gtk::Window* shownAppWindow() {
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && window->get_window_type() == Gtk::WINDOW_TOPLEVEL && window->get_allocated_width() > 1)
      return window;
  }
  return nullptr;
}
}  // namespace

double zrWindowWidth(Gtk::Widget& w) {
  auto* top = w.get_toplevel();
  if (top && top->get_is_toplevel() && top->get_allocated_width() > 1) return top->get_allocated_width();
  int width, height;
  if (top && top->get_is_toplevel() && unshownWindowSize(top, width, height)) return width;
  if (auto* window = shownAppWindow()) return window->get_allocated_width();
  if (auto screen = Gdk::Screen::get_default()) return screen->get_width();
  return 0;
}

double zrWindowHeight(Gtk::Widget& w) {
  auto* top = w.get_toplevel();
  if (top && top->get_is_toplevel() && top->get_allocated_height() > 1) return top->get_allocated_height();
  int width, height;
  if (top && top->get_is_toplevel() && unshownWindowSize(top, width, height)) return height;
  if (auto* window = shownAppWindow()) return window->get_allocated_height();
  if (auto screen = Gdk::Screen::get_default()) return screen->get_height();
  return 0;
}

namespace {
struct WidthWatch {
  std::function<void(double)> fn;
  double last = -1;
  sigc::connection idle;
};
}  // namespace

void zrOnWindowWidthChanged(Gtk::Widget& w, std::function<void(double)> fn) {
  auto watch = std::make_shared<WidthWatch>();
  watch->fn = std::move(fn);
  Gtk::Widget* widget = &w;
  // Every window resize reallocates the widget; the width is read from the window, and the
  // callback runs on idle so that it may change the widget tree.
  w.signal_size_allocate().connect([watch, widget](Gtk::Allocation&) {
    double width = zrWindowWidth(*widget);
    if (width == watch->last || watch->idle.connected()) return;
    watch->idle = Glib::signal_idle().connect([watch, widget] {
      double now = zrWindowWidth(*widget);
      if (now != watch->last) {
        watch->last = now;
        watch->fn(now);
      }
      return false;
    });
  });
  w.signal_unrealize().connect([watch] { watch->idle.disconnect(); });
  // The watch lives as long as the two slots above, that is as long as the widget.
}

}  // namespace sorvani::app
