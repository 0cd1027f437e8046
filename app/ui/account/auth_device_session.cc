// The device side of a session over the app's stores.

#include "app/storage/device_id_storage.h"
#include "app/storage/process_stores.h"
#include "app/storage/session/session_wipe.h"
#include "app/storage/vx_secure_storage.h"
#include "app/ui/account/auth_service.h"

namespace sorvani::app {

namespace {

// Forwards token and user record calls to appSecureStorage() and holds no session data itself; its
// one field is the wipe function.
class DefaultAuthDeviceSession : public AuthDeviceSession {
 public:
  explicit DefaultAuthDeviceSession(SessionLocalWipe wipe) : wipe_(std::move(wipe)) {}

  // The temporary DeviceIdStorage lives until the full co_await expression ends, so it is still
  // there when the coroutine resumes.
  async::Task<std::string> deviceId() override { co_return co_await DeviceIdStorage().getOrCreate(); }
  async::Task<std::optional<std::string>> getAuthToken() override {
    co_return co_await appSecureStorage().getAuthToken();
  }
  // A plain call among coroutines: callers get an answer without suspending, and the optional lets
  // it be empty as well as true or false.
  std::optional<bool> knownSignedIn() override { return appSecureStorage().knownSignedIn(); }
  async::Task<std::optional<std::string>> getRefreshToken() override {
    co_return co_await appSecureStorage().getRefreshToken();
  }
  async::Task<std::optional<std::string>> getUserData() override {
    co_return co_await appSecureStorage().getUserData();
  }
  // The strings come by value and are moved on, so the coroutine does not depend on the caller's
  // copies while the save is pending.
  async::Task<void> saveLoginData(std::string accessToken, std::string refreshToken, std::string userDataJson,
                                  std::string userId, std::string role) override {
    co_await appSecureStorage().saveLoginData(std::move(accessToken), std::move(refreshToken), std::move(userDataJson),
                                              std::move(userId), std::move(role));
  }
  // With an empty wipe function this completes without clearing anything.
  async::Task<void> clearLocalStores() override {
    // The learner whose tokens ran out may be the one signing in again.
    if (wipe_) co_await wipe_(SessionWipeScope::keepForReturn);
  }

 private:
  SessionLocalWipe wipe_;
};

}  // namespace

std::shared_ptr<AuthDeviceSession> makeDefaultAuthDeviceSession(SessionLocalWipe wipe) {
  return std::make_shared<DefaultAuthDeviceSession>(std::move(wipe));
}

}  // namespace sorvani::app
