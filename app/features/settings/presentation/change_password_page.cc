/*
 * Shows three password fields and sends them through the notifier of changePasswordStateProvider.
 * save() validates the fields, copies their texts into the notifier and starts runSave(), which
 * awaits submit() and, after a successful change, goes back to the settings page. The loading flag
 * comes back the other way: the listener set up in the constructor passes isLoading to the button,
 * and save() refuses to start while the button is loading.
 */
#include "app/features/settings/presentation/change_password_page.h"

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/ui/account/auth_providers.h"
#include "app/features/settings/domain/settings_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

ChangePasswordPage::ChangePasswordPage() : context_(std::make_shared<PageScreenContext>(alive_.token())) {
  set_name("change-password-page");
  const auto& t = AccountsEnvironment::l10n();
  auto& c = AccountsEnvironment::c();
  // The holder outlives the page: a page never starts busy or with old passwords.
  c.read(changePasswordStateProvider.notifier()).reset();

  auto* frame = Gtk::make_managed<SettingsSubpageScaffold>("change-password", t.text("changePasswordTitle"));
  auto* intro = Gtk::make_managed<Gtk::Label>(t.text("changePasswordIntro"));
  intro->set_xalign(0);
  intro->set_line_wrap(true);
  intro->get_style_context()->add_class("settings-intro");
  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  form->get_style_context()->add_class("auth-form");
  form->set_margin_top(32);
  auto field = [&](const char* name, const char* label, FieldValidator v) {
    return Gtk::make_managed<AuthTextField>(AuthFieldProps{name,
                                                           t.text(label),
                                                           t.text("changePasswordHint"),
                                                           "dialog-password-symbolic",
                                                           t.text("changePasswordLockTooltip"),
                                                           true,
                                                           Gtk::INPUT_PURPOSE_PASSWORD,
                                                           std::move(v),
                                                           {}});
  };
  current_ = field("change-password-current", "changePasswordCurrentLabel", FormValidators::required(t));
  next_ = field("change-password-new", "changePasswordNewLabel", FormValidators::strongPassword(t));
  // The validator gets a getter instead of a text because next_ is still empty here; the
  // comparison needs what it holds at the time of the check.
  confirm_ = field("change-password-confirm", "changePasswordConfirmLabel",
                   FormValidators::confirmPassword(t, [this] { return next_->text(); }));
  for (auto* f : {current_, next_, confirm_}) form->pack_start(*f, Gtk::PACK_SHRINK);
  saveButton_ = Gtk::make_managed<AuthButton>("change-password-save", t.text("changePasswordSave"),
                                              AuthButtonKind::primary, std::string(), std::nullopt);
  // The form box already puts 8 pixels between its children, so a margin of 24 gives a gap of 32
  // above the button.
  saveButton_->set_margin_top(32 - 8);
  saveButton_->set_halign(Gtk::ALIGN_START);
  saveButton_->signal_clicked().connect([this] { save(); });
  form->pack_start(*saveButton_, Gtk::PACK_SHRINK);
  frame->body().pack_start(*intro, Gtk::PACK_SHRINK);
  frame->body().pack_start(*form, Gtk::PACK_SHRINK);
  add(*frame);
  show_all_children();
  chainFieldsToSubmit({current_, next_, confirm_}, [this] { save(); });
  // The callback dereferences saveButton_, so the subscription has to come after the button is
  // made.
  state_ = c.listen(
      changePasswordStateProvider,
      [this](const ChangePasswordState*, const ChangePasswordState& s) { saveButton_->setLoading(s.isLoading); }, true);
}

ChangePasswordPage::~ChangePasswordPage() {
  // Killing the liveness makes a runSave() that is still waiting see a dead token and stop before
  // it navigates.
  alive_.kill();
  state_.cancel();
  // An exception that leaves a destructor ends the program, so a failing reset is logged instead.
  try {
    AccountsEnvironment::c().read(changePasswordStateProvider.notifier()).reset();
  } catch (...) {
    log::swallowed("settings", "clearing the password form");
  }
}

void ChangePasswordPage::save() {
  // Both the button and the submit action of the field chain lead here, so a second trigger during
  // a running submit is dropped.
  if (saveButton_->loading()) return;
  bool ok = true;
  // validate() stands before ok on purpose: with "ok && f->validate()" an empty first field would
  // short-circuit the loop and the other two would not be checked.
  for (auto* f : {current_, next_, confirm_}) ok = f->validate() && ok;
  if (!ok) return;
  auto& n = AccountsEnvironment::c().read(changePasswordStateProvider.notifier());
  n.updateCurrentPassword(current_->text());
  n.updateNewPassword(next_->text());
  n.updateConfirmPassword(confirm_->text());
  spawnPageTask(runSave(alive_.token()), "password change");
}

async::Task<void> ChangePasswordPage::runSave(async::LivenessToken alive) {
  auto& c = AccountsEnvironment::c();
  // The page may be destroyed during this await. The code after it therefore uses only locals and
  // the token, which was passed by value, and no members.
  bool changed = co_await c.read(changePasswordStateProvider.notifier()).submit(context_);
  if (!changed || !alive) co_return;
  // Invalidated before navigating, so that the settings page, which watches this provider, does
  // not go on with the user record from before the change.
  c.invalidate(userFromSecureStorageProvider);
  AccountsEnvironment::goNamed("reglages");
}

}  // namespace sorvani::app
