#pragma once
// What the HTTP client's authentication needs of the secure store.

#include <memory>
#include <optional>
#include <string>

#include "sorvani/async/task.h"

namespace sorvani::app {

class VXSecureStorage;

class AuthTokenStore {
 public:
  virtual ~AuthTokenStore() = default;
  virtual async::Task<std::optional<std::string>> getAuthToken() = 0;
  virtual async::Task<std::optional<std::string>> getRefreshToken() = 0;
  virtual async::Task<void> updateAuthTokens(std::string accessToken, std::string refreshToken) = 0;
  virtual async::Task<void> clearUserData() = 0;
  // Stores renewed tokens only while the session that asked for them is still the stored
  // one. Stores that cannot interleave with a sign-out may keep this check-then-write.
  virtual async::Task<bool> updateAuthTokensIfCurrent(std::string expectedRefreshToken, std::string accessToken,
                                                      std::string refreshToken) {
    auto current = co_await getRefreshToken();
    if (current.value_or("") != expectedRefreshToken) co_return false;
    co_await updateAuthTokens(std::move(accessToken), std::move(refreshToken));
    co_return true;
  }
};

// The store over a VXSecureStorage (null: the app container's secure store at each call).
std::shared_ptr<AuthTokenStore> secureStorageTokenStore(VXSecureStorage* storage = nullptr);

}  // namespace sorvani::app
