/*
 * Runs the account operations as coroutines: a repository call first, then, where a user is
 * returned, persistAuthPayload reads the answer and saves it on the device. Answers that start a
 * session must carry both tokens, while a password change or profile update may come without them.
 * Sign-in, registration, verification, reset and the two account changes pass a failure through
 * convertFailure with their own fallback text key before rethrowing it. A reset request lets
 * errors through as they are, and logout logs them.
 */
#include "app/ui/account/auth_service.h"

#include "app/models/logging/log.h"
#include "app/ui/account/auth_failure.h"
#include "app/ui/account/auth_token_response_mapper.h"
#include "app/ui/account/account_text.h"

namespace sorvani::app {

namespace {

// Sign-in is set apart because convertFailure lets more of its errors through: rate limits, and
// whatever a transport failure holds inside.
enum class Op { login, other };

// Rethrowing is how the type behind an exception_ptr becomes visible. Both outcomes are caught
// here, so nothing escapes, but the pointer must not be null.
bool isAnswerWithoutSession(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const AuthPayloadWithoutSession&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The error an operation hands to its caller for a failure (see the account error table).
std::exception_ptr convertFailure(Op op, std::exception_ptr error, const char* fallbackKey) {
  // The order of the checks decides the result. Outside transport, an auth error goes back
  // untouched; a rate limit does so at sign-in, whereas during a password change it becomes
  // settingsPasswordChangeFailed.
  auto f = classifyAuthFailure(error);
  if (!f.isTransport) {
    if (f.cls == NetErrorClass::auth) return error;
    if (op == Op::login && f.cls == NetErrorClass::rateLimit) return error;
    // A sign-in answered without a session: the server's fault, not the learner's password.
    if (isAnswerWithoutSession(error)) return makeAuthExceptionPtr("", "authServerAnswerInvalid");
    return makeAuthExceptionPtr("", fallbackKey);
  }
  // Sign-in hands out any inner error of a transport failure; the other operations unwrap it only
  // when the class is auth. Otherwise the transport error itself is returned, so the fallback key
  // plays no part here.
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
  // Reached only when the device has no ready answer; a known false has already been returned
  // above.
  auto token = co_await device_->getAuthToken();
  // A missing token and an empty one both count as signed out. This tests presence and does not
  // ask the server whether the token still holds.
  co_return token && !token->empty();
}

// Tokens, user and record are all read before the save, so a field of the wrong type throws while
// the stored session is still untouched. With startsSession false, an absent token reaches
// saveLoginData as empty text.
async::Task<UserModel> AuthService::persistAuthPayload(nlohmann::json payload, bool startsSession) {
  // An answer that signs in without a session would read as a sign-in that worked.
  auto tokens = startsSession ? AuthTokenResponseMapper::sessionTokensFromAuthPayload(payload)
                              : AuthTokenResponseMapper::tokensFromAuthPayload(payload);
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
    AuthTokenResponseMapper::sessionTokensFromAuthPayload(payload);
    // A failed wipe is logged and the sign-in goes on; without this inner try it would land in the
    // outer catch and turn a good password into a failed sign-in.
    try {
      co_await device_->clearLocalStores();
    } catch (...) {
      log::swallowed("sign-in", "clearing the previous learner's local stores");
    }
    // Awaiting inside the try brings errors from reading or saving the answer to convertFailure as
    // well.
    co_return co_await persistAuthPayload(std::move(payload), true);
  } catch (...) {
    error = std::current_exception();
  }
  // Success has returned from within the try, so this line serves the failures, including those
  // thrown before the first wipe was reached.
  wipeString(password);
  std::rethrow_exception(convertFailure(Op::login, error, "authInvalidCredentials"));
}

async::Task<UserModel> AuthService::verifyEmailWithToken(std::string token) {
  std::exception_ptr error;
  try {
    auto deviceId = co_await device_->deviceId();
    auto payload = co_await repository_->verifyEmail(deviceId, trimBlanks(token));
    co_return co_await persistAuthPayload(std::move(payload), true);
  } catch (...) {
    error = std::current_exception();
  }
  std::rethrow_exception(convertFailure(Op::other, error, "authInvalidToken"));
}

// Stores nothing and converts nothing: the caller sees the repository's own error.
async::Task<void> AuthService::requestPasswordReset(std::string email) {
  co_await repository_->requestPasswordReset(trimBlanks(email));
}

async::Task<UserModel> AuthService::resetPassword(std::string token, std::string newPassword) {
  std::exception_ptr error;
  try {
    auto deviceId = co_await device_->deviceId();
    auto payload = co_await repository_->resetPassword(deviceId, token, newPassword);
    wipeString(newPassword);
    co_return co_await persistAuthPayload(std::move(payload), true);
  } catch (...) {
    error = std::current_exception();
  }
  // Needed for a failure in deviceId or in the reset call, both of which skip the wipe inside the
  // try.
  wipeString(newPassword);
  std::rethrow_exception(convertFailure(Op::other, error, "authPasswordUpdateFailed"));
}

// Creates the account without storing a session or returning a user. The names and e-mail are
// trimmed, but the password is sent as typed, since blanks may belong to it.
async::Task<void> AuthService::registerAccount(std::string email, std::string firstName, std::string lastName,
                                               std::string password, std::string /*phone*/) {
  std::exception_ptr error;
  try {
    co_await repository_->registerAccount(trimBlanks(email), trimBlanks(firstName), trimBlanks(lastName), "B1",
                                          password);
  } catch (...) {
    error = std::current_exception();
  }
  // The try has no co_return, so success and failure both pass here; a null error afterwards means
  // the registration worked.
  wipeString(password);
  if (error) std::rethrow_exception(convertFailure(Op::other, error, "authValidationError"));
}

// Sends no device identifier and keeps the session going, hence startsSession false: new tokens
// are saved if the answer has them, but their absence is no failure.
async::Task<UserModel> AuthService::changePassword(std::string currentPassword, std::string newPassword) {
  std::exception_ptr error;
  try {
    auto payload = co_await repository_->changePassword(currentPassword, newPassword);
    wipeString(currentPassword);
    wipeString(newPassword);
    co_return co_await persistAuthPayload(std::move(payload), false);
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
    co_return co_await persistAuthPayload(std::move(payload), false);
  } catch (...) {
    error = std::current_exception();
  }
  std::rethrow_exception(convertFailure(Op::other, error, "settingsProfileSaveFailed"));
}

// Reads the refresh token from the device, so it has to run before the stored session is cleared.
// Without a token the server is not called, and nothing local is removed here.
async::Task<void> AuthService::logout() {
  try {
    auto refresh = co_await device_->getRefreshToken();
    if (refresh && !refresh->empty()) co_await repository_->logout(*refresh);
  } catch (...) {
    log::swallowed("sign-out", "telling the server of the sign-out");
  }
}

}  // namespace sorvani::app
