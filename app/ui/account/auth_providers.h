#pragma once
// The account layer in the dependency container.

#include <memory>
#include <optional>

#include "app/ui/account/auth_repository.h"
#include "app/ui/account/auth_service.h"
#include "app/models/user_model.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// The device side of a session: secure store, device identifier and session wipe.
extern const container::Provider<std::shared_ptr<AuthDeviceSession>> authDeviceSessionProvider;
// AuthRepositoryImpl over the one HTTP client; rebuilt when the client changes.
extern const container::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const container::Provider<std::shared_ptr<AuthService>> authServiceProvider;
// The signed-in learner as stored; nothing when there is no readable record.
extern const container::FutureProvider<std::optional<UserModel>> userFromSecureStorageProvider;

// Reads the stored user record text; a missing, empty or unreadable one gives nothing.
std::optional<UserModel> userFromStoredRecord(const std::optional<std::string>& record);

}  // namespace sorvani::app
