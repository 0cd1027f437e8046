/*
 * Runs the sign-in, forgotten-password, reset and registration forms from typed text to result.
 * The update methods write the fields into the state; a submit copies that state, publishes a
 * loading version, awaits the service and then publishes the outcome. Failures are caught as an
 * exception_ptr, and for the first three forms decideAuthFormFailure turns them into texts, while
 * registration picks its own. After each awaited service call a submit checks its alive token
 * before touching the notifier, and the context's mounted() before showing or navigating.
 */
#include "app/features/auth/presentation/auth_notifier.h"

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/ui/account/auth_providers.h"
#include "app/ui/account/auth_session_navigation.h"
#include "app/ui/account/account_text.h"

namespace sorvani::app {

namespace {

// Cuts the prefix at the very start of the text and nowhere else: "Exception: no session" becomes
// "no session", while "An Exception: x" stays as it is.
std::string withoutExceptionPrefix(std::string text) {
  constexpr std::string_view prefix = "Exception: ";
  if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
  return text;
}

// The sign-in rows, applied to an error or to the inner error of a transport error.
AuthFormFailureOutcome signInOutcome(const AuthFailure& f, const AppLocalizations& l10n, bool viaTransport) {
  auto loginFailed = l10n.text("authFormLoginFailed");
  switch (f.cls) {
    case NetErrorClass::rateLimit: {
      // The first value goes to the snack bar, the second into the form's errorMessage; here both
      // get the same text.
      auto t = l10n.text("authFormSignInRate");
      return {t, t};
    }
    case NetErrorClass::server:
    // nullopt does not clear errorMessage: the caller then keeps the one the form had before the
    // submit.
    case NetErrorClass::serverUnavailable: return {l10n.text("authFormServerError"), std::nullopt};
    case NetErrorClass::noInternet:
    case NetErrorClass::timeout: return {l10n.text("authFormNetworkError"), std::nullopt};
    case NetErrorClass::notFound: return {loginFailed, std::nullopt};
    case NetErrorClass::validation: return {f.message, f.message};
    case NetErrorClass::auth: {
      auto t = authFailureAuthText(f, l10n, loginFailed);
      return {t, t};
    }
    case NetErrorClass::other: {
      auto t = f.message;
      // Inside a transport error an empty message gives the network text; on its own the
      // message is shown as it is.
      if (t.empty() && viaTransport) t = l10n.text("authFormNetworkError");
      return {t, t};
    }
    case NetErrorClass::notNetwork: break;
  }
  // An error from outside the network layer shows the general text in the snack bar, while its own
  // text goes to errorMessage.
  return {loginFailed, withoutExceptionPrefix(f.text)};
}

}  // namespace

// Decides in three stages: a transport error without an inner error, a transport error with one,
// then an error that came directly. The order matters, because the later stages read cls and
// message as those of a known error. Sign-in has its own table for the last two stages; the other
// two forms share the rest.
AuthFormFailureOutcome decideAuthFormFailure(AuthForm form, const AuthFailure& f, const AppLocalizations& l10n) {
  const bool signIn = form == AuthForm::signIn;
  const auto loginFailed = l10n.text("authFormLoginFailed");
  const auto rateText = l10n.text(signIn ? "authFormSignInRate" : "authFormRetryRate");

  if (f.isTransport && !f.hasInner) {
    // An answer the error mapping never saw: say something and let the page have it.
    return {form == AuthForm::resetPassword ? l10n.text("authFormResetFailed") : loginFailed, std::nullopt, true};
  }
  if (f.isTransport) {
    if (f.cls == NetErrorClass::rateLimit) {
      // Sign-in also stores the rate text in the form; the other forms show it in the snack bar
      // alone.
      return {rateText, signIn ? std::optional<std::string>(rateText) : std::nullopt};
    }
    if (f.cls == NetErrorClass::auth) {
      auto t = authFailureAuthText(f, l10n, loginFailed);
      return {t, t};
    }
    if (signIn) return signInOutcome(f, l10n, true);
    // The message is shown if the inner error is a network one and brings some text. A server
    // error with the message "Down" shows "Down"; with an empty message, or with the class
    // notNetwork, the network text appears.
    bool useMessage = f.cls != NetErrorClass::notNetwork && !f.message.empty();
    return {useMessage ? f.message : l10n.text("authFormNetworkError"), std::nullopt};
  }
  if (signIn) return signInOutcome(f, l10n, false);

  switch (f.cls) {
    case NetErrorClass::rateLimit: return {rateText, std::nullopt};
    case NetErrorClass::server:
    case NetErrorClass::serverUnavailable: return {l10n.text("authFormServerError"), std::nullopt};
    case NetErrorClass::noInternet:
    case NetErrorClass::timeout: return {l10n.text("authFormNetworkError"), std::nullopt};
    case NetErrorClass::notFound:
      // A reset passes on the message that came with the error; the forgotten-password form falls
      // back to the general failure text.
      if (form == AuthForm::resetPassword) return {f.message, f.message};
      return {loginFailed, std::nullopt};
    case NetErrorClass::validation: return {f.message, f.message};
    case NetErrorClass::auth: {
      auto t = authFailureAuthText(f, l10n, loginFailed);
      return {t, t};
    }
    case NetErrorClass::other: return {f.message, f.message};
    case NetErrorClass::notNetwork: break;
  }
  // Reached by notNetwork errors of the two password forms. passOn is true, so the submit method
  // throws the error again after showing the text.
  return {form == AuthForm::resetPassword ? l10n.text("authFormResetFailed") : loginFailed, std::nullopt, true};
}

// ---------------------------------------------------------------------------------------

AuthNotifier::AuthNotifier(AuthFormState initial) : initial_(std::move(initial)) {}

// The alternative held by initial_ settles which of the three forms this notifier serves.
AuthFormState AuthNotifier::build() {
  service_ = ref().read(authServiceProvider);
  return initial_;
}

namespace {
// Copies the state, changes the copy and hands it to set, so the current state is never edited in
// place. If the variant holds a different alternative, nothing happens and set is not called.
template <class S, class F>
void updateIf(const AuthFormState& current, F&& apply, const std::function<void(AuthFormState)>& set) {
  if (auto* s = std::get_if<S>(&current)) {
    S next = *s;
    apply(next);
    set(AuthFormState(std::move(next)));
  }
}
}  // namespace

// Expects a parameter named text in the calling method. The lambda may capture it by reference and
// move from it, because updateIf runs it at once and at most one time.
#define AUTH_UPDATE(State, field)                            \
  updateIf<State>(                                           \
      state(), [&](State& s) { s.field = std::move(text); }, \
      [this](AuthFormState next) { setState(std::move(next)); })

void AuthNotifier::updateIdentifier(std::string text) { AUTH_UPDATE(LoginState, identifier); }
void AuthNotifier::updatePasswordField(std::string text) { AUTH_UPDATE(LoginState, password); }
void AuthNotifier::updateForgotPasswordIdentifier(std::string text) { AUTH_UPDATE(ForgotPasswordState, identifier); }
void AuthNotifier::updateResetCode(std::string text) { AUTH_UPDATE(ResetPasswordState, token); }
void AuthNotifier::updateNewPassword(std::string text) { AUTH_UPDATE(ResetPasswordState, newPassword); }
void AuthNotifier::updateConfirmPassword(std::string text) { AUTH_UPDATE(ResetPasswordState, confirmPassword); }
#undef AUTH_UPDATE

void AuthNotifier::reset() {
  // decay_t strips const and the reference from the visited type, so the form falls back to the
  // defaults of its own kind: a filled LoginState becomes an empty LoginState, not one of the
  // other two.
  std::visit([this](const auto& s) { setState(AuthFormState(std::decay_t<decltype(s)>{})); }, state());
}

void AuthNotifier::clearSecrets() {
  // ForgotPasswordState has no branch here because it holds no password.
  if (auto* s = as<LoginState>()) {
    auto next = *s;
    wipeString(next.password);
    setState(next);
  } else if (auto* r = as<ResetPasswordState>()) {
    auto next = *r;
    wipeString(next.newPassword);
    wipeString(next.confirmPassword);
    setState(next);
  }
}

// The result tells whether the service accepted the sign-in, not whether the page is still there
// to see it. A failure gives false, or an exception when the outcome asks for it to be passed on.
async::Task<bool> AuthNotifier::submitLogin(AuthScreenContextPtr context) {
  const auto* current = as<LoginState>();
  if (!current) co_return false;
  // Taken before the first suspension; after it, the token is how the coroutine learns whether
  // this notifier still exists.
  auto alive = aliveToken();
  auto service = service_;  // keeps the service alive through the call
  // current points into the state that setState is about to replace, so the values are copied out
  // first. The copy also keeps the old errorMessage, which the loading state clears and a failure
  // without a new one brings back.
  LoginState start = *current;
  {
    auto loading = start;
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(loading);
  }
  auto identifier = trimBlanks(start.identifier);
  // The password goes out exactly as typed, like at registration and password change.
  auto password = start.password;
  if (identifier.empty() || password.empty()) {
    // The loading state is already published, so this early exit has to take isLoading back, or
    // the button would stay busy.
    auto next = start;
    next.isLoading = false;
    next.errorMessage = context->l10n().text("authFormRequiredField");
    setState(next);
    co_return false;
  }

  // Kept outside the catch block so that wiping the password and the alive check run for success
  // and failure alike.
  std::exception_ptr error;
  std::string userId;
  try {
    userId = (co_await service->login(identifier, password)).id;
  } catch (...) {
    error = std::current_exception();
  }
  wipeString(password);
  // The notifier is gone: report the result and touch neither its members nor the screen. An
  // accepted sign-in still gives true.
  if (!alive) co_return !error;

  if (!error) {
    // Runs before the navigation and before the mounted check, so a later visit finds an empty
    // form that is not loading, even if the page closed during the call.
    reset();
    if (!context->mounted()) co_return true;
    co_await AuthSessionNavigation::goPostAuthDestination(context, userId);
    co_return true;
  }

  auto outcome = decideAuthFormFailure(AuthForm::signIn, classifyAuthFailure(error), context->l10n());
  auto next = start;
  next.isLoading = false;
  if (outcome.errorMessage) next.errorMessage = outcome.errorMessage;
  // Published before the mounted check, because the state outlives the page and must not stay
  // loading.
  setState(next);
  // With the page gone there is nobody to pass the error to, so even a passOn outcome ends as
  // false.
  if (!context->mounted()) co_return false;
  if (outcome.shownText) context->showError(*outcome.shownText);
  // Comes last, so the form's state and the snack bar are done before the exception leaves the
  // coroutine.
  if (outcome.passOn) std::rethrow_exception(error);
  co_return false;
}

// Returns nothing; success is read from isEmailSent in the state.
async::Task<void> AuthNotifier::submitForgotPassword(AuthScreenContextPtr context) {
  const auto* current = as<ForgotPasswordState>();
  if (!current) co_return;
  auto alive = aliveToken();
  auto service = service_;  // keeps the service alive through the call
  ForgotPasswordState start = *current;
  {
    auto loading = start;
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(loading);
  }
  auto identifier = trimBlanks(start.identifier);
  // Unlike the reset form's checks, this one writes its text into the form and shows no snack bar.
  if (identifier.empty()) {
    auto next = start;
    next.isLoading = false;
    next.errorMessage = context->l10n().text("authFormRequiredField");
    setState(next);
    co_return;
  }

  std::exception_ptr error;
  try {
    co_await service->requestPasswordReset(identifier);
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive) co_return;

  if (!error) {
    auto next = start;
    next.isLoading = false;
    // ForgotPasswordPage moves the keyboard focus on the change from false to true. A repeated
    // request starts from true, so it causes no second move.
    next.isEmailSent = true;
    setState(next);
    if (context->mounted()) context->showSuccess(context->l10n().text("authFormResetMailSent"));
    co_return;
  }

  auto outcome = decideAuthFormFailure(AuthForm::forgotPassword, classifyAuthFailure(error), context->l10n());
  auto next = start;
  next.isLoading = false;
  if (outcome.errorMessage) next.errorMessage = outcome.errorMessage;
  setState(next);
  if (!context->mounted()) co_return;
  if (outcome.shownText) context->showError(*outcome.shownText);
  // Reaches whoever awaits this task; ForgotPasswordPage catches it in submitIgnoringPassOn.
  if (outcome.passOn) std::rethrow_exception(error);
}

async::Task<bool> AuthNotifier::submitResetPassword(AuthScreenContextPtr context) {
  const auto* current = as<ResetPasswordState>();
  if (!current) co_return false;
  auto alive = aliveToken();
  auto service = service_;  // keeps the service alive through the call
  const auto& l10n = context->l10n();
  // The three checks run before the loading state is published, so their exits have nothing to
  // undo. The first one that fails decides the text: with no code and two different passwords, the
  // learner is told about the code alone.
  if (current->token.empty()) {
    context->showError(l10n.text("authFormResetCodeRequired"));
    co_return false;
  }
  if (current->newPassword.empty()) {
    context->showError(l10n.text("authFormPasswordRequired"));
    co_return false;
  }
  // Compared exactly as typed. Two empty fields would match, but the check above has already
  // stopped them.
  if (current->newPassword != current->confirmPassword) {
    context->showError(l10n.text("authFormPasswordsMismatch"));
    co_return false;
  }
  // Copied before setState replaces the state that current points into; the call and a failed
  // outcome both work from this copy.
  ResetPasswordState start = *current;
  {
    auto loading = start;
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(loading);
  }

  std::exception_ptr error;
  std::string userId;
  try {
    userId = (co_await service->resetPassword(start.token, start.newPassword)).id;
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive) co_return !error;

  if (!error) {
    wipeString(start.newPassword);
    wipeString(start.confirmPassword);
    setState(ResetPasswordState{});
    if (!context->mounted()) co_return true;
    // Shown before the navigation, while this screen is known to be mounted.
    context->showSuccess(context->l10n().text("authFormResetSuccess"));
    co_await AuthSessionNavigation::goPostAuthDestination(context, userId);
    co_return true;
  }

  auto outcome = decideAuthFormFailure(AuthForm::resetPassword, classifyAuthFailure(error), context->l10n());
  // The code and both passwords come back from start, so the learner can correct them and try
  // again.
  auto next = start;
  next.isLoading = false;
  if (outcome.errorMessage) next.errorMessage = outcome.errorMessage;
  setState(next);
  if (!context->mounted()) co_return false;
  if (outcome.shownText) context->showError(*outcome.shownText);
  if (outcome.passOn) std::rethrow_exception(error);
  co_return false;
}

async::Task<void> AuthNotifier::logout() {
  // The local pointer keeps the service alive through the call. No member is touched after the
  // await, so no alive token is needed.
  auto service = service_;
  try {
    co_await service->logout();
  } catch (...) {
    log::swallowed("sign-out", "signing out through the auth service");
  }
}

// ---------------------------------------------------------------------------------------

RegisterState RegisterNotifier::build() {
  service_ = ref().read(authServiceProvider);
  // A rebuild starts from the defaults, which is how invalidating the provider empties the form.
  return RegisterState{};
}

// Expects a parameter named text and expands to several statements, one of them a declaration, so
// it is meant to be a whole function body. It needs no check of the kind of state, as this
// notifier has just one.
#define REGISTER_UPDATE(field)  \
  auto next = state();          \
  next.field = std::move(text); \
  setState(std::move(next))

void RegisterNotifier::updateFirstName(std::string text) { REGISTER_UPDATE(firstName); }
void RegisterNotifier::updateLastName(std::string text) { REGISTER_UPDATE(lastName); }
void RegisterNotifier::updateEmail(std::string text) { REGISTER_UPDATE(email); }
void RegisterNotifier::updatePhone(std::string text) { REGISTER_UPDATE(phone); }
void RegisterNotifier::updatePassword(std::string text) { REGISTER_UPDATE(password); }
void RegisterNotifier::updateConfirmPassword(std::string text) { REGISTER_UPDATE(confirmPassword); }
#undef REGISTER_UPDATE

void RegisterNotifier::clearSecrets() {
  auto next = state();
  wipeString(next.password);
  wipeString(next.confirmPassword);
  setState(std::move(next));
}

// Sends the fields as they stand in the state; the checks of what was typed have to happen before
// this call. Success is read from emailSent, and no session or navigation follows.
async::Task<void> RegisterNotifier::submit(AuthScreenContextPtr context) {
  auto alive = aliveToken();
  auto service = service_;  // keeps the service alive through the call
  {
    auto loading = state();
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(loading);
  }
  // The coroutine's own copy: updates to the state during the call do not change what is being
  // sent.
  auto s = state();
  std::exception_ptr error;
  try {
    co_await service->registerAccount(s.email, s.firstName, s.lastName, s.password, s.phone);
  } catch (...) {
    error = std::current_exception();
  }
  // Done before the alive check, so the copies are wiped on each way out after the call.
  wipeString(s.password);
  wipeString(s.confirmPassword);
  if (!alive) co_return;

  if (!error) {
    // Also when the page has gone meanwhile: a later visit must not find the form loading.
    auto next = state();
    next.isLoading = false;
    next.emailSent = true;
    wipeString(next.password);
    wipeString(next.confirmPassword);
    setState(next);
    co_return;
  }
  // Read afresh rather than taken from s, whose passwords are wiped by now; what the learner typed
  // stays in the form for another try.
  auto next = state();
  next.isLoading = false;
  if (!context->mounted()) {
    setState(next);
    co_return;
  }
  auto f = classifyAuthFailure(error);
  const auto& l10n = context->l10n();
  // Just an auth error that came directly gets a specific text, which is also stored in
  // errorMessage. Other failures show the general validation text and leave errorMessage as the
  // loading state cleared it.
  if (!f.isTransport && f.cls == NetErrorClass::auth) {
    auto text = authFailureAuthText(f, l10n, l10n.text("authFormDataValidation"));
    next.errorMessage = text;
    setState(next);
    context->showError(text);
    co_return;
  }
  setState(next);
  context->showError(l10n.text("authFormDataValidation"));
}

}  // namespace sorvani::app
