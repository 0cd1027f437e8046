#include "app/features/onboarding/presentation/onboarding_page.h"

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/ui/account/accounts_environment.h"
#include "app/ui/account/auth_form_page.h"

namespace sorvani::app {

OnboardingPage::OnboardingPage() {
  set_name("onboarding-page");
  section_ = Gtk::make_managed<OnboardingCopySection>();
  Gtk::Widget* framed = AccountsEnvironment::authLayout(section_);
  if (!framed) {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    section_->set_margin_start(16);
    section_->set_margin_end(16);
    scroll->add(*section_);
    framed = scroll;
  }
  add(*framed);
  show_all_children();
}

void OnboardingPage::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Bin::on_hierarchy_changed(previousToplevel);
  // Aligned for the window's width as soon as the page is in it, so that its first frame
  // (before the window has an allocation) is already the right one.
  auto* top = get_toplevel();
  if (!top || !top->get_is_toplevel()) return;
  bool w = windowIsWide(*this);
  if (w == wide_) return;
  wide_ = w;
  section_->setWide(w);
}

void OnboardingPage::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Bin::on_size_allocate(a);
  bool w = windowIsWide(*this);
  if (w != wide_) {
    wide_ = w;
    Glib::signal_idle().connect_once([this, w, alive = alive_.token()] {
      if (alive) section_->setWide(w);
    });
  }
}

}  // namespace sorvani::app
