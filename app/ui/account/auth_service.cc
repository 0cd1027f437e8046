#include "app/ui/account/auth_service.h"

#include <system_error>

#include "app/models/logging/log.h"
#include "app/ui/account/auth_failure.h"
#include "app/ui/account/auth_token_response_mapper.h"
#include "app/ui/account/account_text.h"

namespace sorvani::app {

namespace {

enum class Op { login, other };

bool isPayloadFormatError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const AuthPayloadFormatError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A file or folder of this device refused a write or read (read-only data folder, full disk).
bool isDeviceStorageError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::system_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The error an operation hands to its caller for a failure (see the account error table).
std::exception_ptr convertFailure(Op op, std::exception_ptr error, const char* fallbackKey) {
  auto f = classifyAuthFailure(error);
  if (!f.isTransport) {
    if (f.cls == NetErrorClass::auth) return error;
    if (op == Op::login && f.cls == NetErrorClass::rateLimit) return error;
    // Neither is the learner's doing: an answer without a usable session is the server's
    // fault, a refused file operation this device's.
    if (isPayloadFormatError(error)) return makeAuthExceptionPtr("", "authServerAnswerInvalid");
    if (isDeviceStorageError(error)) return makeAuthExceptionPtr("", "authDeviceStorageFailed");
    return makeAuthExceptionPtr("", fallbackKey);
  }
  if (f.hasInner) {
    if (op == Op::login) return f.inner;
    if (f.cls == NetErrorClass::auth) return f.inner;
  }
  return error;
}

}  // namespace

AuthService::AuthService(std::shared_ptr<AuthRepository> repository, std::shared_ptr<AuthDeviceSession> device)
    : repository_(std::move(repository)), device_(std::move(device)) {}

async::Task<bool> AuthService::isLoggedIn() {
  // The router asks on every page switch: a keyring round trip there would let a frame pass
  // before the new page is shown.
  if (auto known = device_->knownSignedIn()) co_return *known;
  auto token = co_await device_->getAuthToken();
  co_return token && !token->empty();
}

async::Task<UserModel> AuthService::persistAuthPayload(nlohmann::json payload) {
  auto tokens = AuthTokenResponseMapper::tokensFromAuthPayload(payload);
  auto user = AuthTokenResponseMapper::userFromAuthPayload(payload);
  auto record = AuthTokenResponseMapper::userDataJsonFromAuthPayload(payload);
  co_await device_->saveLoginData(tokens.accessToken, tokens.refreshToken, record, user.id, user.role);
  co_return user;
}

async::Task<UserModel> AuthService::login(std::string identifier, std::string password) {
  std::exception_ptr error;
  try {
    auto deviceId = co_await device_->deviceId();
    auto payload = co_await repository_->login(deviceId, identifier, password);
    wipeString(password);
    // Refuse an answer without a session before the previous learner's data is wiped.
    AuthTokenResponseMapper::tokensFromAuthPayload(payload);
    try {
      co_await device_->clearLocalStores();
    } catch (...) {
      log::swallowed("sign-in", "clearing the previous learner's local stores");
    }
    co_return co_await persistAuthPayload(std::move(payload));
  } catch (...) {
    error = std::current_exception();
  }
  wipeString(password);
  std::rethrow_exception(convertFailure(Op::login, error, "authInvalidCredentials"));
}

async::Task<UserModel> AuthService::verifyEmailWithToken(std::string token) {
  std::exception_ptr error;
  try {
    auto deviceId = co_await device_->deviceId();
    auto payload = co_await repository_->verifyEmail(deviceId, trimBlanks(token));
    co_return co_await persistAuthPayload(std::move(payload));
  } catch (...) {
    error = std::current_exception();
  }
  std::rethrow_exception(convertFailure(Op::other, error, "authInvalidToken"));
}

async::Task<void> AuthService::requestPasswordReset(std::string email) {
  co_await repository_->requestPasswordReset(trimBlanks(email));
}

async::Task<UserModel> AuthService::resetPassword(std::string token, std::string newPassword) {
  std::exception_ptr error;
  try {
    auto deviceId = co_await device_->deviceId();
    auto payload = co_await repository_->resetPassword(deviceId, token, newPassword);
    wipeString(newPassword);
    co_return co_await persistAuthPayload(std::move(payload));
  } catch (...) {
    error = std::current_exception();
  }
  wipeString(newPassword);
  std::rethrow_exception(convertFailure(Op::other, error, "authPasswordUpdateFailed"));
}

async::Task<void> AuthService::registerAccount(std::string email, std::string firstName, std::string lastName,
                                               std::string password, std::string /*phone*/) {
  std::exception_ptr error;
  try {
    co_await repository_->registerAccount(trimBlanks(email), trimBlanks(firstName), trimBlanks(lastName), "B1",
                                          password);
  } catch (...) {
    error = std::current_exception();
  }
  wipeString(password);
  if (error) std::rethrow_exception(convertFailure(Op::other, error, "authValidationError"));
}

async::Task<UserModel> AuthService::changePassword(std::string currentPassword, std::string newPassword) {
  std::exception_ptr error;
  try {
    auto payload = co_await repository_->changePassword(currentPassword, newPassword);
    wipeString(currentPassword);
    wipeString(newPassword);
    co_return co_await persistAuthPayload(std::move(payload));
  } catch (...) {
    error = std::current_exception();
  }
  wipeString(currentPassword);
  wipeString(newPassword);
  std::rethrow_exception(convertFailure(Op::other, error, "settingsPasswordChangeFailed"));
}

async::Task<UserModel> AuthService::updateProfile(std::string firstName, std::string lastName) {
  std::exception_ptr error;
  try {
    auto payload = co_await repository_->updateProfile(trimBlanks(firstName), trimBlanks(lastName));
    co_return co_await persistAuthPayload(std::move(payload));
  } catch (...) {
    error = std::current_exception();
  }
  std::rethrow_exception(convertFailure(Op::other, error, "settingsProfileSaveFailed"));
}

async::Task<void> AuthService::logout() {
  try {
    auto refresh = co_await device_->getRefreshToken();
    if (refresh && !refresh->empty()) co_await repository_->logout(*refresh);
  } catch (...) {
    log::swallowed("sign-out", "telling the server of the sign-out");
  }
}

}  // namespace sorvani::app
