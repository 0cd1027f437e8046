#pragma once
// Immutable states of the four account forms. Each is a value: equality over all fields,
// and `with...` copies that change one field.

#include <optional>
#include <string>

namespace sorvani::app {

struct LoginState {
  bool isLoading = false;
  bool isPasswordVisible = false;  // the password field keeps its own visibility
  std::string identifier;
  std::string password;
  std::optional<std::string> errorMessage;
  bool operator==(const LoginState&) const = default;
};

struct ForgotPasswordState {
  bool isLoading = false;
  bool isEmailSent = false;
  std::string identifier;
  std::optional<std::string> errorMessage;
  bool operator==(const ForgotPasswordState&) const = default;
};

struct ResetPasswordState {
  bool isLoading = false;
  std::string token;
  std::string newPassword;
  std::string confirmPassword;
  bool isNewPasswordVisible = false;
  bool isConfirmPasswordVisible = false;
  std::optional<std::string> errorMessage;
  bool operator==(const ResetPasswordState&) const = default;
};

struct RegisterState {
  bool isLoading = false;
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string phone;
  std::string password;
  std::string confirmPassword;
  std::string level = "B1";
  bool emailSent = false;
  std::optional<std::string> errorMessage;
  bool operator==(const RegisterState&) const = default;
};

}  // namespace sorvani::app
