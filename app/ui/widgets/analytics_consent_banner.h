#pragma once
// The analytics consent panel at the bottom of the window until the learner has decided.

#include <gtkmm.h>

#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// How much of the window's bottom the panel covers now, 0 while it is hidden: a page whose
// own actions sit at the very bottom of the window keeps them above it.
extern const container::StateProvider<int> consentBannerCoverProvider;

class AnalyticsConsentBanner : public Gtk::Bin {
 public:
  explicit AnalyticsConsentBanner(container::Container* container);
  ~AnalyticsConsentBanner() override;
  bool panelShown() const { return shown_; }
  void accept();
  void decline();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void render();
  void publishCover(int height);
  container::Container* container_;
  bool shown_ = false;
  int cover_ = 0;
  async::Liveness alive_;
  async::Subscription consentSub_;
  async::Subscription langSub_;
};

}  // namespace sorvani::app
