/*
 * Wires the account layer together in the container: the service is built from the repository and
 * the device session, and the repository from the HTTP client. The stored user is read through the
 * same device session and parsed by userFromStoredRecord().
 */
#include "app/ui/account/auth_providers.h"
#include "sorvani/json/bounded.h"

#include "app/network/api_client.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/account/auth_repository_impl.h"

namespace sorvani::app {

const container::Provider<std::shared_ptr<AuthDeviceSession>> authDeviceSessionProvider(
    [](container::Ref& ref) { return makeDefaultAuthDeviceSession(ref.read(sessionLocalWipeProvider)); },
    container::Options{"authDeviceSessionProvider"});

const container::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<AuthRepository> {
      // Watched rather than read, so a changed client yields a new repository, and the service
      // that watches it follows.
      return std::make_shared<AuthRepositoryImpl>(ref.watch(apiClientProvider));
    },
    container::Options{"authRepositoryProvider"});

const container::Provider<std::shared_ptr<AuthService>> authServiceProvider(
    [](container::Ref& ref) {
      return std::make_shared<AuthService>(ref.watch(authRepositoryProvider), ref.watch(authDeviceSessionProvider));
    },
    container::Options{"authServiceProvider"});

std::optional<UserModel> userFromStoredRecord(const std::optional<std::string>& record) {
  if (!record || record->empty()) return std::nullopt;
  // Covers both the parser and UserModel::fromJson(), so a record that fails in either counts as
  // no user.
  try {
    auto json = sorvani::jsonread::parse(*record);
    // Valid JSON can still be the wrong shape, such as `[]`.
    if (!json.is_object()) return std::nullopt;
    return UserModel::fromJson(json);
  } catch (...) {
    return std::nullopt;
  }
}

const container::FutureProvider<std::optional<UserModel>> userFromSecureStorageProvider(
    [](container::Ref ref) -> async::Task<std::optional<UserModel>> {
      auto device = ref.read(authDeviceSessionProvider);
      std::optional<std::string> record;
      // A failing store is treated like an empty one, so this provider gives no user instead of an
      // error.
      try {
        record = co_await device->getUserData();
      } catch (...) {
        co_return std::nullopt;
      }
      co_return userFromStoredRecord(record);
    },
    container::Options{"userFromSecureStorageProvider"});

}  // namespace sorvani::app
