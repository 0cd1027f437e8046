#pragma once
// State holders of the sign-in, forgotten-password, reset and registration forms. They call
// AuthService, turn every failure into one localised text in an error snack bar, and hand a
// new session to AuthSessionNavigation.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/ui/account/auth_failure.h"
#include "app/ui/account/auth_service.h"
#include "app/ui/account/auth_screen_context.h"
#include "app/features/auth/presentation/auth_states.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

enum class AuthForm { signIn, forgotPassword, resetPassword };

// What a failed submit does: the snack bar text (none: no snack bar), the new errorMessage
// (none: kept from the start state), and whether the error goes on to the page.
struct AuthFormFailureOutcome {
  std::optional<std::string> shownText;
  std::optional<std::string> errorMessage;
  bool passOn = false;
};
AuthFormFailureOutcome decideAuthFormFailure(AuthForm form, const AuthFailure& failure, const AppLocalizations& l10n);

using AuthFormState = std::variant<LoginState, ForgotPasswordState, ResetPasswordState>;

class AuthNotifier : public container::Notifier<AuthFormState> {
 public:
  explicit AuthNotifier(AuthFormState initial);

  void updateIdentifier(std::string text);
  void updatePasswordField(std::string text);
  void updateForgotPasswordIdentifier(std::string text);
  void updateResetCode(std::string text);
  void updateNewPassword(std::string text);
  void updateConfirmPassword(std::string text);

  async::Task<bool> submitLogin(AuthScreenContextPtr context);
  async::Task<void> submitForgotPassword(AuthScreenContextPtr context);
  async::Task<bool> submitResetPassword(AuthScreenContextPtr context);

  void reset();
  // Signs out; every failure is swallowed.
  async::Task<void> logout();
  // Drops the passwords the state holds; the form that typed them is gone.
  void clearSecrets();

  template <class S>
  const S* as() const {
    return std::get_if<S>(&state());
  }

 protected:
  AuthFormState build() override;

 private:
  std::shared_ptr<AuthService> service_;
  AuthFormState initial_;
};

class RegisterNotifier : public container::Notifier<RegisterState> {
 public:
  RegisterNotifier() = default;

  void updateFirstName(std::string text);
  void updateLastName(std::string text);
  void updateEmail(std::string text);
  void updatePhone(std::string text);
  void updatePassword(std::string text);
  void updateConfirmPassword(std::string text);

  async::Task<void> submit(AuthScreenContextPtr context);
  void clearSecrets();

 protected:
  RegisterState build() override;

 private:
  std::shared_ptr<AuthService> service_;
};

}  // namespace sorvani::app
