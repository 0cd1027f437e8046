/*
 * Builds the form for a reset code and a new password typed twice, and connects it to the reset
 * state provider. The button and the field chain both end in submit(), which validates, copies the
 * texts into the notifier and starts the request as a page task. The loading state returns through
 * the listener and blocks further submissions while it is set. On destruction the listener is
 * cancelled before the notifier's secrets are cleared.
 */
#include "app/features/auth/presentation/pages/reset_password_page.h"

#include "app/ui/widgets/auth_form_header.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/auth/presentation/pages/remember_password_prompt.h"

namespace sorvani::app {

namespace {

// Adapts the notifier's Task<bool> to the Task<void> used for the page task. The bool is dropped
// and an exception ends here in the log, so neither reaches spawnPageTask(). The task is taken by
// value, so this coroutine's frame owns it until it finishes.
async::Task<void> submitResetIgnoringPassOn(async::Task<bool> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    log::swallowed("accounts", "asking for a password reset");
  }
}

}  // namespace

ResetPasswordPage::ResetPasswordPage() : AuthFormPage("reset-password-page") {
  const auto& t = l10n();
  auto* header = Gtk::make_managed<AuthFormHeader>(t.text("authResetTitle"), t.text("authResetSubtitle"), false);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  code_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"reset-code",
                                                          t.text("authResetCodeLabel"),
                                                          t.text("authResetCodeHint"),
                                                          "dialog-password-symbolic",
                                                          t.text("authResetCodeLabel"),
                                                          false,
                                                          Gtk::INPUT_PURPOSE_FREE_FORM,
                                                          FormValidators::required(t),
                                                          {}});
  password_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"reset-new-password",
                                                              t.text("authResetNewPasswordLabel"),
                                                              t.text("authResetNewPasswordHint"),
                                                              "dialog-password-symbolic",
                                                              t.text("authPasswordLabel"),
                                                              true,
                                                              Gtk::INPUT_PURPOSE_PASSWORD,
                                                              FormValidators::strongPassword(t),
                                                              {"newPassword"}});
  // Compares against the password field's text at validation time, through the lambda, so later
  // edits of the new password count as well.
  confirm_ = Gtk::make_managed<AuthTextField>(
      AuthFieldProps{"reset-confirm-password",
                     t.text("authConfirmPasswordLabel"),
                     t.text("authConfirmPasswordHint"),
                     "dialog-password-symbolic",
                     t.text("authPasswordLabel"),
                     true,
                     Gtk::INPUT_PURPOSE_PASSWORD,
                     FormValidators::confirmPassword(t, [this] { return password_->text(); }),
                     {"newPassword"}});
  for (auto* f : {code_, password_, confirm_}) body->pack_start(*f, Gtk::PACK_SHRINK);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  reset_ = Gtk::make_managed<AuthButton>("reset-submit", t.text("authResetButton"));
  reset_->signal_clicked().connect([this] { submit(); });
  auto* prompt = rememberPasswordPrompt(t, "reset-login-link");
  actions->pack_start(*reset_, Gtk::PACK_SHRINK);
  actions->pack_start(*prompt, Gtk::PACK_SHRINK);
  // Lists the fields in their order on screen, ending in the same submit() as the button.
  chainFieldsToSubmit({code_, password_, confirm_}, [this] { submit(); });
  assemble(header, body, actions, prompt);
  state_ = c().listen(
      resetPasswordStateProvider,
      [this](const AuthFormState*, const AuthFormState& s) {
        // The provider's state is a variant. Other alternatives than ResetPasswordState are
        // ignored and leave the button as it was.
        if (auto* r = std::get_if<ResetPasswordState>(&s)) reset_->setLoading(r->isLoading);
      },
      true);
}

ResetPasswordPage::~ResetPasswordPage() {
  // Has to precede clearSecrets(), whose state change could otherwise reach the callback while the
  // page is being torn down.
  state_.cancel();
  try {
    // The notifier received the code and both passwords in submit() and is not owned by the page,
    // so it is cleared explicitly. A failure is only logged, since a destructor must not throw.
    AccountsEnvironment::c().read(resetPasswordStateProvider.notifier()).clearSecrets();
  } catch (...) {
    log::swallowed("accounts", "clearing the reset form's secrets");
  }
}

void ResetPasswordPage::submit() {
  // Covers clicks and the field chain alike: while a request is loading, another submission is
  // dropped.
  if (reset_->loading()) return;
  bool ok = true;
  // validate() comes before && so each field is checked and can show its own error, even when an
  // earlier one has failed.
  for (auto* f : {code_, password_, confirm_}) ok = f->validate() && ok;
  if (!ok) return;
  // submitResetPassword() gets only the context, so the three values must be in the notifier
  // before the call below.
  auto& n = c().read(resetPasswordStateProvider.notifier());
  n.updateResetCode(code_->text());
  n.updateNewPassword(password_->text());
  n.updateConfirmPassword(confirm_->text());
  spawnPageTask(submitResetIgnoringPassOn(n.submitResetPassword(context())), "password reset");
}

}  // namespace sorvani::app
