#include "app/features/auth/presentation/pages/forgot_password_page.h"

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "sorvani/router/router.h"
#include "app/features/auth/presentation/auth_state_providers.h"

namespace sorvani::app {

namespace {

AuthFormAccountPrompt* rememberPrompt(const AppLocalizations& t, const char* name) {
  return Gtk::manage(new AuthFormAccountPrompt(
      t.text("authForgotRemember"), name, t.text("authLoginButton"),
      [] {
        if (auto* r = AccountsEnvironment::router()) r->replaceNamed("login");
      },
      false));
}

async::Task<void> submitIgnoringPassOn(async::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    // The holder has shown its text; the page has nothing to add.
  }
}

async::Task<void> submitResetIgnoringPassOn(async::Task<bool> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    log::swallowed("accounts", "asking for a password reset");
  }
}

}  // namespace

ForgotPasswordPage::ForgotPasswordPage() : AuthFormPage("forgot-password-page") {
  const auto& t = l10n();
  auto* header = Gtk::manage(new AuthFormHeader(t.text("authForgotTitle"), t.text("authForgotSubtitle"), false));
  auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  email_ = Gtk::manage(new AuthTextField({"forgot-email",
                                          t.text("authEmailLabel"),
                                          t.text("authEmailHint"),
                                          "zr-mail-symbolic",
                                          t.text("authEmailLabel"),
                                          false,
                                          Gtk::INPUT_PURPOSE_EMAIL,
                                          FormValidators::email(t),
                                          {"email"}}));
  auto* haveCode = Gtk::manage(new AuthFormFieldLink("forgot-have-code", t.text("authForgotHaveCode"),
                                                     [] { AccountsEnvironment::pushNamed("resetPassword"); }));
  body->pack_start(*email_, Gtk::PACK_SHRINK);
  body->pack_start(*haveCode, Gtk::PACK_SHRINK);
  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  send_ = Gtk::manage(new AuthButton("forgot-submit", t.text("authForgotSendCode")));
  send_->signal_clicked().connect([this] { submit(); });
  auto* prompt = rememberPrompt(t, "forgot-login-link");
  actions->pack_start(*send_, Gtk::PACK_SHRINK);
  actions->pack_start(*prompt, Gtk::PACK_SHRINK);
  chainFieldsToSubmit({email_}, [this] { submit(); });
  assemble(header, body, actions, prompt);
  state_ = c().listen(
      forgotPasswordStateProvider,
      [this, haveCode](const AuthFormState* before, const AuthFormState& s) {
        auto* f = std::get_if<ForgotPasswordState>(&s);
        if (!f) return;
        send_->setLoading(f->isLoading);
        // The code is on its way: the keyboard moves on to the link that leads to entering
        // it, so Return continues there (the page itself stays).
        auto* was = before ? std::get_if<ForgotPasswordState>(before) : nullptr;
        if (f->isEmailSent && was && !was->isEmailSent) haveCode->button().button().grab_focus();
      },
      true);
}

void ForgotPasswordPage::submit() {
  if (send_->loading()) return;
  if (!email_->validate()) return;
  auto& n = c().read(forgotPasswordStateProvider.notifier());
  n.updateForgotPasswordIdentifier(email_->text());
  spawnPageTask(submitIgnoringPassOn(n.submitForgotPassword(context())), "password reset request");
}

ResetPasswordPage::ResetPasswordPage() : AuthFormPage("reset-password-page") {
  const auto& t = l10n();
  auto* header = Gtk::manage(new AuthFormHeader(t.text("authResetTitle"), t.text("authResetSubtitle"), false));
  auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  code_ = Gtk::manage(new AuthTextField({"reset-code",
                                         t.text("authResetCodeLabel"),
                                         t.text("authResetCodeHint"),
                                         "dialog-password-symbolic",
                                         t.text("authResetCodeLabel"),
                                         false,
                                         Gtk::INPUT_PURPOSE_FREE_FORM,
                                         FormValidators::required(t),
                                         {}}));
  password_ = Gtk::manage(new AuthTextField({"reset-new-password",
                                             t.text("authResetNewPasswordLabel"),
                                             t.text("authResetNewPasswordHint"),
                                             "dialog-password-symbolic",
                                             t.text("authPasswordLabel"),
                                             true,
                                             Gtk::INPUT_PURPOSE_PASSWORD,
                                             FormValidators::strongPassword(t),
                                             {"newPassword"}}));
  confirm_ = Gtk::manage(new AuthTextField({"reset-confirm-password",
                                            t.text("authConfirmPasswordLabel"),
                                            t.text("authConfirmPasswordHint"),
                                            "dialog-password-symbolic",
                                            t.text("authPasswordLabel"),
                                            true,
                                            Gtk::INPUT_PURPOSE_PASSWORD,
                                            FormValidators::confirmPassword(t, [this] { return password_->text(); }),
                                            {"newPassword"}}));
  for (auto* f : {code_, password_, confirm_}) body->pack_start(*f, Gtk::PACK_SHRINK);
  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  reset_ = Gtk::manage(new AuthButton("reset-submit", t.text("authResetButton")));
  reset_->signal_clicked().connect([this] { submit(); });
  auto* prompt = rememberPrompt(t, "reset-login-link");
  actions->pack_start(*reset_, Gtk::PACK_SHRINK);
  actions->pack_start(*prompt, Gtk::PACK_SHRINK);
  chainFieldsToSubmit({code_, password_, confirm_}, [this] { submit(); });
  assemble(header, body, actions, prompt);
  state_ = c().listen(
      resetPasswordStateProvider,
      [this](const AuthFormState*, const AuthFormState& s) {
        if (auto* r = std::get_if<ResetPasswordState>(&s)) reset_->setLoading(r->isLoading);
      },
      true);
}

ResetPasswordPage::~ResetPasswordPage() {
  state_.cancel();
  try {
    AccountsEnvironment::c().read(resetPasswordStateProvider.notifier()).clearSecrets();
  } catch (...) {
    log::swallowed("accounts", "clearing the reset form's secrets");
  }
}

void ResetPasswordPage::submit() {
  if (reset_->loading()) return;
  bool ok = true;
  for (auto* f : {code_, password_, confirm_}) ok = f->validate() && ok;
  if (!ok) return;
  auto& n = c().read(resetPasswordStateProvider.notifier());
  n.updateResetCode(code_->text());
  n.updateNewPassword(password_->text());
  n.updateConfirmPassword(confirm_->text());
  spawnPageTask(submitResetIgnoringPassOn(n.submitResetPassword(context())), "password reset");
}

}  // namespace sorvani::app
