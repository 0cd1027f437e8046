#pragma once
// The two app-wide banners: the connectivity banner above every page (offline, and a short
// "back online" notice), and the analytics consent panel at the bottom until the learner
// has decided.

#include <optional>
#include <utility>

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

class AnalyticsConsentBanner : public Gtk::Bin {
 public:
  explicit AnalyticsConsentBanner(container::Container* container);
  ~AnalyticsConsentBanner() override;
  bool panelShown() const { return shown_; }
  void accept();
  void decline();

 private:
  void render();
  container::Container* container_;
  bool shown_ = false;
  async::Subscription consentSub_;
  async::Subscription langSub_;
};

// The frame the root puts around the router view: the connectivity scope around the page
// and, at the bottom centre above it, the consent banner.
Gtk::Widget* buildAppPageFrame(Gtk::Widget& page, container::Container* container);

}  // namespace sorvani::app
