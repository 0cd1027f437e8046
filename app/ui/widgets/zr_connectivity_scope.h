#pragma once
// The connectivity banner above every page: offline, and a short "back online" notice.

#include <optional>

#include <gtkmm.h>

#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrConnectivityScope : public Gtk::Box {
 public:
  enum class Banner { none, offline, backOnline };
  static constexpr int kBackOnlineMs = 3000;

  ZrConnectivityScope(Gtk::Widget& child, container::Container* container);
  ~ZrConnectivityScope() override;

  Banner banner() const { return banner_; }
  Gtk::Revealer& bannerSlot() { return revealer_; }
  // The change rule, with the previous and new online values (none: nothing known yet).
  void onOnlineChanged(std::optional<bool> previous, std::optional<bool> next);

 private:
  void showBanner(Banner b);
  void checkOffline();
  container::Container* container_;
  Banner banner_ = Banner::none;
  Gtk::Revealer revealer_;
  Gtk::Box barRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  async::Timer backOnlineTimer_;
  async::Subscription onlineSub_;
  async::Subscription langSub_;
};

}  // namespace sorvani::app
