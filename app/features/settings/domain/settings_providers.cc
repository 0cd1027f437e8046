/*
 * Holds the logic behind the notifications switch, the profile form and the password form. A
 * notifier keeps one state value; a change to a form copies it, edits the copy and passes that to
 * setState. Work that waits takes a liveness token beforehand and checks it afterwards, since the
 * holder may be gone by then. Both submit methods run the same course: check the input, publish a
 * loading state, call the service, then publish the outcome and report it through the screen
 * context.
 */
#include "app/features/settings/domain/settings_providers.h"

#include "app/l10n/app_localizations.h"
#include "app/ui/account/auth_failure.h"
#include "app/ui/account/auth_providers.h"
#include "app/ui/account/account_text.h"

namespace sorvani::app {

// --- notifications preference --------------------------------------------------------------

const container::Provider<std::shared_ptr<SettingsPreferencesRepository>> settingsPreferencesRepositoryProvider(
    [](container::Ref&) -> std::shared_ptr<SettingsPreferencesRepository> {
      return std::make_shared<SettingsPreferencesRepositoryImpl>();
    },
    container::Options{"settingsPreferencesRepositoryProvider"});

const container::NotifierProvider<NotificationsEnabledNotifier> notificationsEnabledProvider(container::Options{
    "notificationsEnabledProvider"});

bool NotificationsEnabledNotifier::build() {
  // The build cannot wait, so it answers true at once and the stored value replaces that when the
  // load ends.
  async::spawn(load(aliveToken(), ref().read(settingsPreferencesRepositoryProvider)), "notifications preference");
  return true;
}

async::Task<void> NotificationsEnabledNotifier::load(async::LivenessToken alive,
                                                     std::shared_ptr<SettingsPreferencesRepository> repo) {
  bool enabled = co_await repo->areNotificationsEnabled();
  if (alive) setState(enabled);
}

async::Task<void> NotificationsEnabledNotifier::setEnabled(bool enabled) {
  auto alive = aliveToken();
  auto repo = ref().read(settingsPreferencesRepositoryProvider);
  // An exception from the repository leaves here before setState, so the shown flag keeps its old
  // value.
  co_await repo->setNotificationsEnabled(enabled);
  if (alive) setState(enabled);
}

// --- profile edit ----------------------------------------------------------------------------

const container::Provider<std::shared_ptr<SettingsProfileService>> settingsProfileServiceProvider(
    [](container::Ref& ref) { return std::make_shared<SettingsProfileService>(ref.watch(authServiceProvider)); },
    container::Options{"settingsProfileServiceProvider"});

const container::NotifierProvider<ProfileEditNotifier> profileEditStateProvider(container::Options{
    "profileEditStateProvider", true});

async::Task<void> ProfileEditNotifier::loadInitial() {
  auto alive = aliveToken();
  auto& c = ref().container();
  auto user = co_await c.future(userFromSecureStorageProvider);
  // Without a stored user, initialized stays false and the page goes on showing its loading view.
  if (!alive || !user) co_return;
  // The state is read only now, after the wait, so the fields not set below keep what they hold at
  // this moment.
  auto next = state();
  next.firstName = user->firstName;
  next.lastName = user->lastName;
  next.email = user->email;
  next.initialized = true;
  setState(next);
}

void ProfileEditNotifier::updateFirstName(std::string text) {
  auto next = state();
  next.firstName = std::move(text);
  // Typing clears the error of this field only; the other field's error and errorMessage stay
  // until the next submit.
  next.firstNameError.reset();
  setState(next);
}

void ProfileEditNotifier::updateLastName(std::string text) {
  auto next = state();
  next.lastName = std::move(text);
  next.lastNameError.reset();
  setState(next);
}

async::Task<bool> ProfileEditNotifier::submit(AuthScreenContextPtr context) {
  auto alive = aliveToken();
  auto& c = ref().container();
  const auto tooShort = context->l10n().text("profileEditNameTooShort");
  const auto fallback = context->l10n().text("profileEditFailed");

  auto checked = state();
  checked.firstNameError.reset();
  checked.lastNameError.reset();
  // Counted in characters after trimming: " A " has one and is refused, "Al" has two and passes.
  // Both names are checked before the return, so both errors can show at once.
  if (characterCount(trimBlanks(checked.firstName)) < 2) checked.firstNameError = tooShort;
  if (characterCount(trimBlanks(checked.lastName)) < 2) checked.lastNameError = tooShort;
  checked.errorMessage.reset();
  setState(checked);
  if (checked.firstNameError || checked.lastNameError) co_return false;

  auto loading = checked;
  loading.isLoading = true;
  setState(loading);

  auto service = ref().read(settingsProfileServiceProvider);
  std::exception_ptr error;
  // Only the service call is inside the try, so an exception from the success steps below is not
  // taken for a failed save.
  try {
    co_await service->updateProfile(loading.firstName, loading.lastName);
  } catch (...) {
    error = std::current_exception();
  }

  if (!error) {
    // The container outlives the page: every screen reads the new record.
    c.invalidate(userFromSecureStorageProvider);
    // The save has taken place even if the page is gone: the result is still true, and only the
    // state change, the message and the navigation are left out.
    if (!alive || !context->mounted()) co_return true;
    auto next = state();
    next.isLoading = false;
    setState(next);
    context->showSuccess(context->l10n().text("profileEditSuccess"));
    context->goNamed("reglages");
    co_return true;
  }
  if (!alive || !context->mounted()) co_return false;
  auto f = classifyAuthFailure(error);
  // A transport failure, or one of another class than auth, ends with the general text.
  auto text = (!f.isTransport && f.cls == NetErrorClass::auth) ? authFailureNetworkText(f, context->l10n(), fallback)
                                                               : fallback;
  auto next = state();
  next.isLoading = false;
  next.errorMessage = text;
  setState(next);
  context->showError(text);
  co_return false;
}

// --- change password -------------------------------------------------------------------------

const container::Provider<std::shared_ptr<SettingsChangePasswordService>> settingsChangePasswordServiceProvider(
    [](container::Ref& ref) { return std::make_shared<SettingsChangePasswordService>(ref.watch(authServiceProvider)); },
    container::Options{"settingsChangePasswordServiceProvider"});

// Lacks the flag that profileEditStateProvider passes: this state outlives the page and is emptied
// by reset(), not by a release.
const container::NotifierProvider<ChangePasswordNotifier> changePasswordStateProvider(container::Options{
    "changePasswordStateProvider"});

// One body for the three setters; the pointer to member picks the field. An edit of any of them
// clears errorMessage, which belongs to the whole form.
void ChangePasswordNotifier::updateField(std::string ChangePasswordState::*field, std::string text) {
  auto next = state();
  wipeString(next.*field);
  next.*field = std::move(text);
  next.errorMessage.reset();
  setState(std::move(next));
}

void ChangePasswordNotifier::updateCurrentPassword(std::string text) {
  updateField(&ChangePasswordState::currentPassword, std::move(text));
}

void ChangePasswordNotifier::updateNewPassword(std::string text) {
  updateField(&ChangePasswordState::newPassword, std::move(text));
}

void ChangePasswordNotifier::updateConfirmPassword(std::string text) {
  updateField(&ChangePasswordState::confirmPassword, std::move(text));
}

void ChangePasswordNotifier::reset() {
  auto old = state();
  wipeString(old.currentPassword);
  wipeString(old.newPassword);
  wipeString(old.confirmPassword);
  setState(ChangePasswordState{});
}

async::Task<bool> ChangePasswordNotifier::submit(AuthScreenContextPtr context) {
  auto alive = aliveToken();
  const auto& l10n = context->l10n();
  auto s = state();
  // The rules run in order and only the first broken one is reported. An empty current password
  // with a new one of three characters gives the "required" text alone; with the current one
  // filled in, the same new password gives "too short", since 3 < 8.
  std::optional<std::string> rule;
  if (s.currentPassword.empty()) {
    rule = l10n.text("changePasswordRuleRequired");
  } else if (characterCount(s.newPassword) < 8) {
    rule = l10n.text("changePasswordRuleTooShort");
  } else if (s.newPassword != s.confirmPassword) {
    rule = l10n.text("changePasswordRuleMismatch");
  } else if (s.newPassword == s.currentPassword) {
    rule = l10n.text("changePasswordRuleSame");
  }
  if (rule) {
    auto next = s;
    next.errorMessage = rule;
    setState(next);
    context->showError(*rule);
    co_return false;
  }
  const auto fallback = l10n.text("changePasswordFailed");
  auto loading = s;
  loading.isLoading = true;
  loading.errorMessage.reset();
  setState(loading);

  auto service = ref().read(settingsChangePasswordServiceProvider);
  std::exception_ptr error;
  try {
    co_await service->changePassword(s.currentPassword, s.newPassword);
  } catch (...) {
    error = std::current_exception();
  }
  // Reached on both outcomes, because the exception was caught above. Code below must not read the
  // passwords in s any more.
  wipeString(s.currentPassword);
  wipeString(s.newPassword);
  wipeString(s.confirmPassword);

  if (!error) {
    if (!alive || !context->mounted()) co_return true;
    // Success empties the whole form state, which ends the loading too; a failure keeps the typed
    // passwords and sets only isLoading and errorMessage.
    reset();
    context->showSuccess(context->l10n().text("changePasswordSuccess"));
    co_return true;
  }
  if (!alive || !context->mounted()) co_return false;
  auto f = classifyAuthFailure(error);
  auto text = (!f.isTransport && f.cls == NetErrorClass::auth) ? authFailureNetworkText(f, context->l10n(), fallback)
                                                               : fallback;
  auto next = state();
  next.isLoading = false;
  next.errorMessage = text;
  setState(next);
  context->showError(text);
  co_return false;
}

}  // namespace sorvani::app
