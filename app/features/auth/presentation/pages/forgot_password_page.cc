/*
 * Builds the page that requests a reset code and ties it to the forgotten-password state.
 * Submitting copies the typed address into the state holder and starts its coroutine as a page
 * task. Results come back through the listener, which drives the button's loading look and moves
 * the focus once the code is sent. The error texts are shown by the holder, so the page only logs.
 */
#include "app/features/auth/presentation/pages/forgot_password_page.h"

#include "app/ui/widgets/auth_form_field_link.h"
#include "app/ui/widgets/auth_form_header.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/auth/presentation/pages/remember_password_prompt.h"

namespace sorvani::app {

namespace {

// Takes the task by value so that this frame owns it across the await. Catching here keeps a
// passed-on error from reaching the general failure log of spawnPageTask.
async::Task<void> submitIgnoringPassOn(async::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    // The holder has shown its text to the learner; only the log hears more.
    log::debug("accounts", "sending the reset code failed; the form shows why");
  }
}

}  // namespace

ForgotPasswordPage::ForgotPasswordPage() : AuthFormPage("forgot-password-page") {
  const auto& t = l10n();
  auto* header = Gtk::make_managed<AuthFormHeader>(t.text("authForgotTitle"), t.text("authForgotSubtitle"), false);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  email_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"forgot-email",
                                                           t.text("authEmailLabel"),
                                                           t.text("authEmailHint"),
                                                           "zr-mail-symbolic",
                                                           t.text("authEmailLabel"),
                                                           false,
                                                           Gtk::INPUT_PURPOSE_EMAIL,
                                                           FormValidators::email(t),
                                                           {"email"}});
  auto* haveCode = Gtk::make_managed<AuthFormFieldLink>("forgot-have-code", t.text("authForgotHaveCode"),
                                                        [] { AccountsEnvironment::pushNamed("resetPassword"); });
  body->pack_start(*email_, Gtk::PACK_SHRINK);
  body->pack_start(*haveCode, Gtk::PACK_SHRINK);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  send_ = Gtk::make_managed<AuthButton>("forgot-submit", t.text("authForgotSendCode"));
  send_->signal_clicked().connect([this] { submit(); });
  auto* prompt = rememberPasswordPrompt(t, "forgot-login-link");
  actions->pack_start(*send_, Gtk::PACK_SHRINK);
  actions->pack_start(*prompt, Gtk::PACK_SHRINK);
  // The field chain and the button both end in submit(), so its checks cover both.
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
        // Needs a known earlier state with isEmailSent false. From false to true the focus moves;
        // from true to true, or without an earlier state, it stays where it is.
        if (f->isEmailSent && was && !was->isEmailSent) haveCode->button().button().grab_focus();
      },
      true);
}

void ForgotPasswordPage::submit() {
  // While a request is running, another press must not ask for a second mail.
  if (send_->loading()) return;
  if (!email_->validate()) return;
  auto& n = c().read(forgotPasswordStateProvider.notifier());
  // Has to come before the submit, which reads the address from the state and not from the field.
  n.updateForgotPasswordIdentifier(email_->text());
  spawnPageTask(submitIgnoringPassOn(n.submitForgotPassword(context())), "password reset request");
}

}  // namespace sorvani::app
