#pragma once
// The settings page "/reglages": account entries, application preferences, sign-out and
// the version line. Rebuilt whenever one of the values it shows changes.

#include <gtkmm.h>

#include "app/ui/account/auth_screen_context.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ReglagesPage : public Gtk::Bin {
 public:
  ReglagesPage();
  ~ReglagesPage() override;

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  Gtk::Widget* build(container::Watcher& w);
  async::Task<void> signOut(async::LivenessToken alive);
  async::Task<void> setNotifications(async::LivenessToken alive, bool enabled);
  async::Liveness alive_;
  AuthScreenContextPtr context_;
  Gtk::Widget* consumer_ = nullptr;
  int wideState_ = -1;
  bool wide_ = false;
  std::string focusName_;
};

}  // namespace sorvani::app
