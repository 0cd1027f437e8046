/*
 * Builds the sign-in page and connects it to the sign-in state. A submit validates both fields,
 * copies them into the state holder and starts a coroutine that awaits the holder's submitLogin.
 * The holder shows errors and navigates; the page reflects the loading flag and runs the follow-up
 * actions after a successful sign-in. The holder outlives the page, so the destructor stops
 * listening and clears the password the holder still has.
 */
#include "app/features/auth/presentation/pages/login_page.h"

#include "app/ui/widgets/auth_form_field_link.h"
#include "app/ui/widgets/auth_form_account_prompt.h"
#include "app/ui/widgets/auth_form_header.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/foundation/providers/account_actions.h"
#include "app/features/auth/presentation/auth_state_providers.h"

namespace sorvani::app {

LoginPage::LoginPage() : AuthFormPage("login-page") {
  const auto& t = l10n();
  auto* header = Gtk::make_managed<AuthFormHeader>(t.text("authLoginTitle"), t.text("authLoginSubtitle"), false);

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  email_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"login-email",
                                                           t.text("authEmailLabel"),
                                                           t.text("authEmailHint"),
                                                           "zr-mail-symbolic",
                                                           t.text("authEmailLabel"),
                                                           false,
                                                           Gtk::INPUT_PURPOSE_EMAIL,
                                                           FormValidators::email(t),
                                                           {"email"}});
  password_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"login-password",
                                                              t.text("authPasswordLabel"),
                                                              t.text("authPasswordHint"),
                                                              "dialog-password-symbolic",
                                                              t.text("authPasswordLabel"),
                                                              true,
                                                              Gtk::INPUT_PURPOSE_PASSWORD,
                                                              FormValidators::required(t),
                                                              {"password"}});
  auto* forgot = Gtk::make_managed<AuthFormFieldLink>("login-forgot-password", t.text("authLoginForgotPassword"),
                                                      [] { AccountsEnvironment::pushNamed("forgotPassword"); });
  // 8 between the fields, 4 above the link.
  body->set_spacing(4);
  // A Gtk::Box has one spacing for all its children, so the two fields need a box of their own to
  // get 8 while the outer box uses 4.
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  fields->pack_start(*email_, Gtk::PACK_SHRINK);
  fields->pack_start(*password_, Gtk::PACK_SHRINK);
  body->pack_start(*fields, Gtk::PACK_SHRINK);
  body->pack_start(*forgot, Gtk::PACK_SHRINK);

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  signIn_ = Gtk::make_managed<AuthButton>("login-submit", t.text("authLoginButton"));
  signIn_->signal_clicked().connect([this] { submit(); });
  auto* prompt = Gtk::make_managed<AuthFormAccountPrompt>(
      t.text("authLoginNoAccount"), "login-create-account", t.text("authLoginCreateAccount"),
      [] {
        // Has to happen before the push, so that the page being opened does not pick up the
        // earlier input.
        AccountsEnvironment::c().invalidate(registerStateProvider);  // the registration form opens empty
        AccountsEnvironment::pushNamed("register");
      },
      false);
  actions->pack_start(*signIn_, Gtk::PACK_SHRINK);
  actions->pack_start(*prompt, Gtk::PACK_SHRINK);

  chainFieldsToSubmit({email_, password_}, [this] { submit(); });
  assemble(header, body, actions, prompt);

  auto& c = this->c();
  // The callback uses signIn_ through this, so the subscription must not outlast the page; the
  // destructor cancels it.
  state_ = c.listen(
      loginStateProvider,
      [this](const AuthFormState*, const AuthFormState& s) {
        if (auto* l = std::get_if<LoginState>(&s)) signIn_->setLoading(l->isLoading);
      },
      true);
}

LoginPage::~LoginPage() {
  // Must come before clearSecrets, which sets a new state: a live listener would then be called
  // for a page that is being destroyed.
  state_.cancel();
  // The typed password goes with the form.
  try {
    // c() throws when no container is registered, and an exception leaving a destructor ends the
    // program, hence the catch around this call.
    AccountsEnvironment::c().read(loginStateProvider.notifier()).clearSecrets();
  } catch (...) {
    log::swallowed("accounts", "clearing the sign-in form's secrets");
  }
}

void LoginPage::submit() {
  if (signIn_->loading()) return;
  bool ok = email_->validate();
  // validate() stands to the left of && so that it runs even when the address has failed. With
  // both fields empty, both get validated in one go.
  ok = password_->validate() && ok;
  if (!ok) return;
  auto& n = c().read(loginStateProvider.notifier());
  // submitLogin reads the state and not the widgets, so both fields have to be stored before the
  // task starts.
  n.updateIdentifier(email_->text());
  n.updatePasswordField(password_->text());
  spawnPageTask(runSubmit(aliveToken()), "sign-in");
}

// The page may close while the sign-in is running, so what follows the await must not use its
// members.
async::Task<void> LoginPage::runSubmit(async::LivenessToken alive) {
  // Fetched through the environment rather than the page, as the holder lives in the container and
  // stays when the page closes.
  auto& n = AccountsEnvironment::c().read(loginStateProvider.notifier());
  bool signedIn = false;
  try {
    // If this throws, signedIn keeps its false and the follow-up actions are skipped.
    signedIn = co_await n.submitLogin(context());
  } catch (...) {
    // The holder has shown its text to the learner; only the log hears more.
    log::debug("accounts", "sign-in failed; the form shows why");
  }
  // Runs even if the page has closed, because submitLogin reports an accepted sign-in in that case
  // too. It uses the environment's container and nothing of the page.
  if (signedIn) runSignedInActions(AccountsEnvironment::c());
  (void)alive;
}

}  // namespace sorvani::app
