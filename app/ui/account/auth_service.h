#pragma once
// Runs the account calls with the device identifier, stores the session that an auth answer
// carries, turns failures into the typed errors the screens understand, and tells the server
// of a sign-out.

#include <memory>
#include <optional>
#include <string>

#include "app/storage/session/session_wipe.h"
#include "app/ui/account/auth_repository.h"
#include "app/models/user_model.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

// What the service needs of the device: its identifier, the secure store of the session and
// the wipe of the per-user local stores.
class AuthDeviceSession {
 public:
  virtual ~AuthDeviceSession() = default;
  virtual async::Task<std::string> deviceId() = 0;
  virtual async::Task<std::optional<std::string>> getAuthToken() = 0;
  // Whether a non-empty access token is stored, when the device knows it without asking
  // the store; none otherwise.
  virtual std::optional<bool> knownSignedIn() { return std::nullopt; }
  virtual async::Task<std::optional<std::string>> getRefreshToken() = 0;
  virtual async::Task<std::optional<std::string>> getUserData() = 0;
  virtual async::Task<void> saveLoginData(std::string accessToken, std::string refreshToken, std::string userDataJson,
                                          std::string userId, std::string role) = 0;
  // The session wipe before a sign-in stores its session (the stored tokens and user are
  // replaced by it).
  virtual async::Task<void> clearLocalStores() = 0;
};

// The real device: VXSecureStorage, DeviceIdStorage and `wipe`, the container's session wipe
// (sessionLocalWipeProvider).
std::shared_ptr<AuthDeviceSession> makeDefaultAuthDeviceSession(SessionLocalWipe wipe);

class AuthService {
 public:
  AuthService(std::shared_ptr<AuthRepository> repository, std::shared_ptr<AuthDeviceSession> device);

  // Answers without suspending when the device already knows (see knownSignedIn).
  async::Task<bool> isLoggedIn();
  async::Task<UserModel> login(std::string identifier, std::string password);
  async::Task<UserModel> verifyEmailWithToken(std::string token);
  async::Task<void> requestPasswordReset(std::string email);
  async::Task<UserModel> resetPassword(std::string token, std::string newPassword);
  // The phone number is checked by the form but not sent.
  async::Task<void> registerAccount(std::string email, std::string firstName, std::string lastName,
                                    std::string password, std::string phone);
  async::Task<UserModel> changePassword(std::string currentPassword, std::string newPassword);
  async::Task<UserModel> updateProfile(std::string firstName, std::string lastName);
  // Tells the server (with the stored refresh token, when there is one); never fails. The
  // session ends on this device through the way out (endSession, session_exit.h).
  async::Task<void> logout();

 private:
  // startsSession: sign-in, e-mail verification and reset, whose answer must carry both tokens.
  async::Task<UserModel> persistAuthPayload(nlohmann::json payload, bool startsSession);

  std::shared_ptr<AuthRepository> repository_;
  std::shared_ptr<AuthDeviceSession> device_;
};

}  // namespace sorvani::app
