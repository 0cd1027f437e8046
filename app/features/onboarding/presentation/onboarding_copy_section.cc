/*
 * Stacks the welcome texts above a sign-in button, each group in a bin of its own whose progress
 * the one animation drives. An allocation decides whether the button should fill the column, and
 * an idle callback then swaps it through makeButton, which the constructor uses for the first
 * button too. setWide is a separate path that touches the labels alone.
 */
#include "app/features/onboarding/presentation/onboarding_copy_section.h"

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/ui/account/accounts_environment.h"
#include "app/ui/account/auth_form_page.h"

namespace sorvani::app {

OnboardingCopySection::OnboardingCopySection()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 24), animation_(*this, 560, [this](double t) {
        // The copy's interval ends at 0.45 and the button's starts at 0.5, so the two never move
        // together. The bins are declared before animation_, so they exist before it and outlive
        // it.
        copyBin_.setProgress(entranceInterval(t, 0.0, 0.45));
        buttonBin_.setProgress(entranceInterval(t, 0.5, 1.0));
      }) {
  const auto& t = AccountsEnvironment::l10n();
  set_name("onboarding-copy");
  set_margin_top(8);
  set_margin_bottom(8);
  set_valign(Gtk::ALIGN_CENTER);
  slogan_.set_text(t.text("welcomeSlogan"));
  subtitle_.set_text(t.text("welcomeSubtitle"));
  description_.set_text(t.text("welcomeDescription"));
  slogan_.get_style_context()->add_class("welcome-slogan");
  subtitle_.get_style_context()->add_class("welcome-subtitle");
  description_.get_style_context()->add_class("welcome-description");
  for (auto* l : {&slogan_, &subtitle_, &description_}) l->set_line_wrap(true);
  subtitle_.set_margin_top(8);
  description_.set_margin_top(16);
  copy_.pack_start(slogan_, Gtk::PACK_SHRINK);
  copy_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  copy_.pack_start(description_, Gtk::PACK_SHRINK);
  copyBin_.add(copy_);
  makeButton(false);
  pack_start(copyBin_, Gtk::PACK_SHRINK);
  pack_start(buttonBin_, Gtk::PACK_SHRINK);
  setWide(false);
  show_all_children();
}

void OnboardingCopySection::makeButton(bool fill) {
  // Fills the column, or keeps the primary button's own width rule.
  bool focused = signIn_ && signIn_->button().has_focus();
  // The button is managed, so removing it from the bin lets GTK destroy it; its focus has to be
  // read before this.
  if (signIn_) buttonBin_.remove();
  const auto& t = AccountsEnvironment::l10n();
  signIn_ = Gtk::make_managed<AuthButton>(
      "onboarding-sign-in", t.text("welcomeSignIn"), AuthButtonKind::primary, std::string(),
      fill ? std::optional<double>(std::numeric_limits<double>::infinity()) : std::nullopt);
  signIn_->set_halign(fill ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
  signIn_->signal_clicked().connect([] { AccountsEnvironment::goNamed("login"); });
  buttonBin_.add(*signIn_);
  signIn_->show_all();
  if (focused) signIn_->button().grab_focus();
}

void OnboardingCopySection::setWide(bool wide) {
  for (auto* l : {&slogan_, &subtitle_, &description_}) {
    l->set_xalign(wide ? 0.0f : 0.5f);
    l->set_justify(wide ? Gtk::JUSTIFY_LEFT : Gtk::JUSTIFY_CENTER);
  }
  auto ctx = description_.get_style_context();
  if (wide) ctx->add_class("wide");
  else ctx->remove_class("wide");
}

void OnboardingCopySection::on_size_allocate(Gtk::Allocation& a) {
  // The button fills the column once the column is wide enough for it.
  Gtk::Box::on_size_allocate(a);
  bool fill = useOnboardingCtaRowLayout(a.get_width());
  // A new button asks for a new allocation, so without this check each rebuild would schedule the
  // next. fillKnown_ lets the first allocation through even when it agrees with fill_'s initial
  // false.
  if (fillKnown_ && fill == fill_) return;
  fillKnown_ = true;
  fill_ = fill;
  // Swapping a child while GTK is allocating would disturb the layout in progress, so it waits for
  // idle. The token covers a section destroyed before then.
  Glib::signal_idle().connect_once([this, fill, alive = alive_.token()] {
    if (alive) makeButton(fill);
  });
}

}  // namespace sorvani::app
