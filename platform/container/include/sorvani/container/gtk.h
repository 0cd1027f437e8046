#pragma once
// gtkmm side of the container: widgets that rebuild from providers and subscriptions
// that end with a widget. Link platform_container_gtk.

#include <functional>

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::container::gtk {

// A widget whose one child is made by `build`. When a provider that the last build
// watched changes, the child is made again on the next idle turn (never from inside the
// signal handler that caused the change), so several changes cause one rebuild.
// Subscriptions end when the Consumer is destroyed.
//
//   auto* c = Gtk::manage(new Consumer(container, [](Watcher& w) -> Gtk::Widget* {
//     const auto& home = w.watch(homeDataProvider);
//     return Gtk::manage(new Gtk::Label(home.title));
//   }));
class Consumer : public Gtk::Bin {
 public:
  // `build` returns a managed widget (or nullptr for an empty Consumer).
  using Build = std::function<Gtk::Widget*(Watcher&)>;
  Consumer(container::Container& c, Build build);
  ~Consumer() override;

  // Builds now (it also builds once on construction).
  void rebuild();
  // Rebuilds so far, for tests and benchmarks.
  int buildCount() const noexcept { return builds_; }

 private:
  void scheduleRebuild();
  Build build_;
  Watcher watcher_;
  sigc::connection idle_;
  int builds_ = 0;
};

// Keeps `subscription` until `widget` is destroyed.
void bindToWidget(Gtk::Widget& widget, async::Subscription subscription);

// listen() that ends with the widget.
template <ProviderLike P, class F>
void listenWhileAlive(Gtk::Widget& widget, container::Container& c, const P& p, F fn, bool fireImmediately = false) {
  bindToWidget(widget, c.listen(p, std::move(fn), fireImmediately));
}

}  // namespace sorvani::container::gtk
