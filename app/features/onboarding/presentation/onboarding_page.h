#pragma once
// The welcome page at "/": the copy in the sign-in layout (brand panel beside it on wide
// windows, brand block above it otherwise).

#include <gtkmm.h>

#include "app/features/onboarding/presentation/onboarding_copy_section.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

class OnboardingPage : public Gtk::Bin {
 public:
  OnboardingPage();

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  OnboardingCopySection* section_ = nullptr;
  bool wide_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app
