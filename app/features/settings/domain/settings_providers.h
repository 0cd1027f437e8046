/*
 * Declares the state and the actions behind the notifications switch, the profile form and the
 * password form. Pages listen to a notifier's provider for its state and call the notifier's
 * methods to change it. The two forms reach the account service through thin wrappers that have
 * providers of their own. Their submit methods take the screen context, which carries texts,
 * messages and navigation, so the notifiers need no widgets.
 */
#pragma once
// State holders of the settings page and its two account sub-pages.

#include <memory>
#include <optional>
#include <string>

#include "app/ui/account/auth_service.h"
#include "app/ui/account/auth_screen_context.h"
#include "app/features/settings/data/settings_preferences_repository.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// --- notifications preference --------------------------------------------------------------

class NotificationsEnabledNotifier : public container::Notifier<bool> {
 public:
  // Stores the flag first; the switch moves only once the store has taken it.
  async::Task<void> setEnabled(bool enabled);

 protected:
  bool build() override;

 private:
  // The token is a parameter because the notifier may be gone when the repository answers; it has
  // to be checked before setState.
  async::Task<void> load(async::LivenessToken alive, std::shared_ptr<SettingsPreferencesRepository> repo);
};

extern const container::Provider<std::shared_ptr<SettingsPreferencesRepository>> settingsPreferencesRepositoryProvider;
extern const container::NotifierProvider<NotificationsEnabledNotifier> notificationsEnabledProvider;

// --- profile edit ----------------------------------------------------------------------------

class SettingsProfileService {
 public:
  explicit SettingsProfileService(std::shared_ptr<AuthService> auth) : auth_(std::move(auth)) {}
  async::Task<UserModel> updateProfile(std::string firstName, std::string lastName) {
    // The local copy keeps the account service alive while the call is suspended, even if this
    // wrapper is destroyed meanwhile.
    auto auth = auth_;
    co_return co_await auth->updateProfile(std::move(firstName), std::move(lastName));
  }

 private:
  std::shared_ptr<AuthService> auth_;
};

struct ProfileEditState {
  std::string firstName;
  std::string lastName;
  std::string email;
  bool isLoading = false;
  // False until loadInitial has copied a user's record in; the page fills its fields only after
  // that.
  bool initialized = false;
  // Set by submit when the name is too short, cleared by this field's update method or the next
  // submit.
  std::optional<std::string> firstNameError;
  std::optional<std::string> lastNameError;
  std::optional<std::string> errorMessage;
  // Defaulted, so a field added later joins the comparison by itself.
  bool operator==(const ProfileEditState&) const = default;
};

class ProfileEditNotifier : public container::Notifier<ProfileEditState> {
 public:
  async::Task<void> loadInitial();
  void updateFirstName(std::string text);
  void updateLastName(std::string text);
  // False for a refused name or a failed call; true once the service has accepted the change, even
  // if the page has closed by then.
  async::Task<bool> submit(AuthScreenContextPtr context);

 protected:
  ProfileEditState build() override { return {}; }
};

extern const container::Provider<std::shared_ptr<SettingsProfileService>> settingsProfileServiceProvider;
// Belongs to the page: released when the page stops watching it.
extern const container::NotifierProvider<ProfileEditNotifier> profileEditStateProvider;

// --- change password -------------------------------------------------------------------------

class SettingsChangePasswordService {
 public:
  explicit SettingsChangePasswordService(std::shared_ptr<AuthService> auth) : auth_(std::move(auth)) {}
  async::Task<UserModel> changePassword(std::string currentPassword, std::string newPassword) {
    // Held locally for the same reason as in SettingsProfileService.
    auto auth = auth_;
    co_return co_await auth->changePassword(std::move(currentPassword), std::move(newPassword));
  }

 private:
  std::shared_ptr<AuthService> auth_;
};

// Carries the passwords as typed, so it has to be reset when the form is done with. One
// errorMessage serves all three fields, unlike the errors per field in ProfileEditState.
struct ChangePasswordState {
  std::string currentPassword;
  std::string newPassword;
  std::string confirmPassword;
  bool isLoading = false;
  std::optional<std::string> errorMessage;
  bool operator==(const ChangePasswordState&) const = default;
};

class ChangePasswordNotifier : public container::Notifier<ChangePasswordState> {
 public:
  void updateCurrentPassword(std::string text);
  void updateNewPassword(std::string text);
  void updateConfirmPassword(std::string text);
  async::Task<bool> submit(AuthScreenContextPtr context);
  // Back to the initial state, wiping the passwords it held (page opened or closed).
  void reset();

 protected:
  ChangePasswordState build() override { return {}; }

 private:
  void updateField(std::string ChangePasswordState::*field, std::string text);
};

extern const container::Provider<std::shared_ptr<SettingsChangePasswordService>> settingsChangePasswordServiceProvider;
extern const container::NotifierProvider<ChangePasswordNotifier> changePasswordStateProvider;

}  // namespace sorvani::app

namespace sorvani::app {
// The sounds switch reads and sets the feedback sounds' preference of the foundation.
bool settingsWatchSoundsEnabled(container::Watcher& w);
void settingsSetSoundsEnabled(container::Container& c, bool enabled);
}  // namespace sorvani::app
