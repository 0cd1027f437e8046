#pragma once
// The secure store's token operations in memory, with counters (the real store needs the
// secure-storage channel and a keyring; these tests are about the HTTP flow).

#include <optional>
#include <string>

#include "app/network/auth_token_store.h"

namespace sorvani::testing {

class MemoryTokenStore : public app::AuthTokenStore {
 public:
  std::optional<std::string> access;
  std::optional<std::string> refresh;
  int updates = 0;
  int clears = 0;

  async::Task<std::optional<std::string>> getAuthToken() override { co_return access; }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return refresh; }
  async::Task<void> updateAuthTokens(std::string a, std::string r) override {
    access = std::move(a);
    refresh = std::move(r);
    ++updates;
    co_return;
  }
  async::Task<void> clearUserData() override {
    access.reset();
    refresh.reset();
    ++clears;
    co_return;
  }
};

}  // namespace sorvani::testing
