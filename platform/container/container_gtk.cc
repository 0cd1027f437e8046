#include "sorvani/container/gtk.h"

namespace sorvani::container::gtk {

Consumer::Consumer(container::Container& c, Build build)
    : build_(std::move(build)), watcher_(c, [this] { scheduleRebuild(); }) {
  rebuild();
}

Consumer::~Consumer() {
  idle_.disconnect();
  watcher_.clear();
}

void Consumer::scheduleRebuild() {
  if (idle_.connected()) return;
  // Before the next redraw (GTK draws at G_PRIORITY_HIGH_IDLE + 20).
  idle_ = Glib::signal_idle().connect(
      [this] {
        rebuild();
        return false;
      },
      G_PRIORITY_HIGH_IDLE);
}

void Consumer::rebuild() {
  idle_.disconnect();
  ++builds_;
  watcher_.beginBuild();
  Gtk::Widget* child = nullptr;
  try {
    child = build_(watcher_);
  } catch (const std::exception& e) {
    // Keep what is shown; the subscriptions made so far still trigger the next try.
    watcher_.endBuild();
    g_critical("widget build failed: %s", e.what());
    return;
  }
  watcher_.endBuild();
  if (get_child()) remove();  // a managed child is destroyed here
  if (child) {
    add(*child);
    child->show();
  }
}

void bindToWidget(Gtk::Widget& widget, async::Subscription subscription) {
  // Ends with the C++ widget object (gtkmm deletes it when the GTK widget is destroyed).
  auto* holder = new async::Subscription(std::move(subscription));
  widget.add_destroy_notify_callback(holder, [](void* p) -> void* {
    delete static_cast<async::Subscription*>(p);
    return nullptr;
  });
}

}  // namespace sorvani::container::gtk
