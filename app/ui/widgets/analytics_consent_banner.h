#pragma once
// The analytics consent panel at the bottom of the window until the learner has decided.

#include <gtkmm.h>

#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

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

}  // namespace sorvani::app
