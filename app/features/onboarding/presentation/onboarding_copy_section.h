#pragma once
// The welcome page's copy: slogan, subtitle, description and the sign-in button, arriving
// one after another.

#include <gtkmm.h>

#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/entrance_animation.h"
#include "app/ui/widgets/entrance_bin.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

class OnboardingCopySection : public Gtk::Box {
 public:
  OnboardingCopySection();
  void setWide(bool wide);
  Gtk::Button& signInButton() { return signIn_->button(); }
  void makeButton(bool fill);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  Gtk::Label slogan_, subtitle_, description_;
  Gtk::Box copy_{Gtk::ORIENTATION_VERTICAL, 0};
  EntranceBin copyBin_{0.06};
  EntranceBin buttonBin_{0.05};
  AuthButton* signIn_ = nullptr;
  EntranceAnimation animation_;
  bool fill_ = false;
  bool fillKnown_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app
