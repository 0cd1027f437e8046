/*
 * Offers the app's secure storage through the token store interface. Each call passes straight on
 * to the storage, and the adapter keeps no tokens of its own.
 */
#include "app/network/auth_token_store.h"
#include "app/storage/process_stores.h"
#include "app/storage/vx_secure_storage.h"

namespace sorvani::app {

namespace {

class SecureStorageTokenStore final : public AuthTokenStore {
 public:
  // The pointer is not owned, so a storage passed in must outlive this store.
  explicit SecureStorageTokenStore(VXSecureStorage* storage) : storage_(storage) {}
  async::Task<std::optional<std::string>> getAuthToken() override { return storage().getAuthToken(); }
  async::Task<std::optional<std::string>> getRefreshToken() override { return storage().getRefreshToken(); }
  async::Task<void> updateAuthTokens(std::string accessToken, std::string refreshToken) override {
    return storage().updateAuthTokens(std::move(accessToken), std::move(refreshToken));
  }
  async::Task<void> clearUserData() override { return storage().clearUserData(); }
  // The comparison and the write go on as one call; a separate read and write here would let
  // another token change slip in between.
  async::Task<bool> updateAuthTokensIfCurrent(std::string expectedRefreshToken, std::string accessToken,
                                              std::string refreshToken) override {
    return storage().updateAuthTokensIfCurrent(std::move(expectedRefreshToken), std::move(accessToken),
                                               std::move(refreshToken));
  }

 private:
  // Asked for on each call, with the constructor's pointer passed along even when it is null.
  VXSecureStorage& storage() const { return appSecureStorage(storage_); }
  VXSecureStorage* storage_;
};

}  // namespace

std::shared_ptr<AuthTokenStore> secureStorageTokenStore(VXSecureStorage* storage) {
  return std::make_shared<SecureStorageTokenStore>(storage);
}

}  // namespace sorvani::app
