/*
 * Keeps login tokens, user data and the host tokens of speaking rooms as texts behind a plugin
 * channel. Each access comes down to read, write or remove, which make one channel call apiece.
 * Operations that touch several session keys hold the session_ lock over all their awaits, so a
 * login, a token refresh and a sign-out cannot mix their steps. The single getters and the host
 * token calls do not take that lock.
 */
#include "app/core/storage/vx_secure_storage.h"

#include <stdexcept>

#include "sorvani/channels/channels.h"

namespace sorvani::app {

VXSecureStorage& VXSecureStorage::instance() {
  static VXSecureStorage storage;
  return storage;
}

engine::PluginBus& VXSecureStorage::messenger() const {
  // Without a messenger of its own, the storage asks for the default bus on each call, so a
  // default set later is still picked up.
  return messenger_ ? *messenger_ : channels::defaultPluginBus();
}

// Each call builds its channel up front, so nothing of `this` is used after a suspension.
async::Task<std::optional<std::string>> VXSecureStorage::read(std::string key) {
  channels::PluginChannel channel(messenger(), kChannel);
  // Arguments are built outside co_await (GCC 12 mishandles literals inside it).
  auto call = channel.invoke(std::string("read"), channels::Json{{"key", key}});
  auto result = co_await std::move(call);
  // Null means that nothing is stored under the key; an empty text is a value and is returned as
  // one.
  if (result.is_null()) co_return std::nullopt;
  if (!result.is_string())
    throw std::runtime_error("secure storage: the value of " + key + " is not a text (" + result.type_name() + ")");
  co_return result.get<std::string>();
}

async::Task<void> VXSecureStorage::write(std::string key, std::string value) {
  channels::PluginChannel channel(messenger(), kChannel);
  auto call = channel.invoke(std::string("write"), channels::Json{{"key", key}, {"value", value}});
  co_await std::move(call);
}

async::Task<void> VXSecureStorage::remove(std::string key) {
  channels::PluginChannel channel(messenger(), kChannel);
  auto call = channel.invoke(std::string("delete"), channels::Json{{"key", key}});
  co_await std::move(call);
}

// These getters are plain functions that hand on the task of read, so an error in read reaches
// whoever awaits it.
async::Task<std::optional<std::string>> VXSecureStorage::getAuthToken() { return read(kAuthToken); }
async::Task<std::optional<std::string>> VXSecureStorage::getRefreshToken() { return read(kRefreshToken); }
async::Task<std::optional<std::string>> VXSecureStorage::getUserData() { return read(kUserData); }

async::Task<void> VXSecureStorage::saveLoginData(std::string accessToken, std::string refreshToken,
                                                 std::string userDataJson, std::string userId, std::string role) {
  // The guard lives until the coroutine ends. If a write throws, the later ones are skipped and
  // the keys already written stay as they are.
  auto guard = co_await session_.lock();
  co_await write(kAuthToken, accessToken);
  co_await write(kRefreshToken, refreshToken);
  // The access token is stored under two keys, so each place that writes one must write the other.
  co_await write(kUserToken, accessToken);
  co_await write(kUserId, userId);
  co_await write(kUserRole, role);
  co_await write(kUserData, userDataJson);
}

async::Task<void> VXSecureStorage::updateAuthTokens(std::string accessToken, std::string refreshToken) {
  auto guard = co_await session_.lock();
  co_await write(kAuthToken, accessToken);
  co_await write(kRefreshToken, refreshToken);
  co_await write(kUserToken, accessToken);
}

async::Task<void> VXSecureStorage::clearUserData() {
  auto guard = co_await session_.lock();
  // A new key that belongs to the signed-in user has to join this list, or it outlives the
  // sign-out.
  for (const char* key :
       {kUserToken, kUserId, kUserRole, kUserData, kUserActions, kAuthToken, kRefreshToken, kUserAvatar}) {
    co_await remove(key);
  }
}

async::Task<bool> VXSecureStorage::updateAuthTokensIfCurrent(std::string expectedRefreshToken, std::string accessToken,
                                                             std::string refreshToken) {
  auto guard = co_await session_.lock();
  auto current = co_await read(kRefreshToken);
  // The check and the writes share one lock, so no other locked operation can change the session
  // in between. If a refresh began with "r1" and a sign-out has since removed it, the missing
  // token reads as "", which differs from "r1": the result is false and the old session is not
  // brought back.
  if (current.value_or("") != expectedRefreshToken) co_return false;
  co_await write(kAuthToken, accessToken);
  co_await write(kRefreshToken, refreshToken);
  co_await write(kUserToken, accessToken);
  co_return true;
}

async::Task<std::optional<std::string>> VXSecureStorage::getSpeakingPeerHostToken(std::string roomId) {
  // The room is part of the key, so the tokens of several rooms stand side by side.
  return read(kHostTokenPrefix + roomId);
}

async::Task<void> VXSecureStorage::setSpeakingPeerHostToken(std::string token, std::string roomId) {
  return write(kHostTokenPrefix + roomId, std::move(token));
}

async::Task<void> VXSecureStorage::clearSpeakingPeerHostToken(std::string roomId) {
  return remove(kHostTokenPrefix + roomId);
}

}  // namespace sorvani::app
