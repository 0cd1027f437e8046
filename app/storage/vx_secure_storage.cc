/*
 * Reads and changes secrets through the secure-storage plugin channel. A read first looks for an
 * answer started by readAhead and otherwise asks the plugin, while writes and deletes share one
 * path that drops such an answer. Calls on the access token also maintain a shared record of its
 * presence, guarded by counters against overlapping calls. Sequences over several keys hold the
 * session mutex; single reads and writes do not take it.
 */
#include "app/storage/vx_secure_storage.h"

#include <stdexcept>

#include "sorvani/channels/channels.h"

namespace sorvani::app {

VXSecureStorage& VXSecureStorage::instance() {
  static VXSecureStorage storage;
  return storage;
}

engine::PluginBus& VXSecureStorage::messenger() const {
  return messenger_ ? *messenger_ : channels::defaultPluginBus();
}

namespace {
// A free function that owns both arguments, so it needs no storage object while it waits. Errors
// go into the completer and reach whoever takes the answer.
async::Task<void> answerWith(async::Task<std::optional<std::string>> read,
                             std::shared_ptr<async::Completer<std::optional<std::string>>> answer) {
  try {
    answer->complete(co_await std::move(read));
  } catch (...) {
    answer->fail(std::current_exception());
  }
}
}  // namespace

void VXSecureStorage::readAhead(std::string key) {
  auto answer = std::make_shared<async::Completer<std::optional<std::string>>>();
  // A second read-ahead of the same key replaces the entry; the earlier call still completes its
  // own completer.
  ahead_[key] = Ahead{answer, g_get_monotonic_time()};
  async::spawn(answerWith(readNow(key), answer), "secure storage read-ahead");
}

// Each call touches `this` only before its first suspension.
async::Task<std::optional<std::string>> VXSecureStorage::read(std::string key) {
  if (auto it = ahead_.find(key); it != ahead_.end()) {
    auto ahead = std::move(it->second);
    // An answer serves one read only, and a stale one is discarded here as well.
    ahead_.erase(it);
    // Age counts from the start of the request in microseconds: at 999999 the answer is taken, at
    // 1000000 the plugin is asked again.
    if (g_get_monotonic_time() - ahead.startedUs < kReadAheadMs * 1000) co_return co_await ahead.answer->wait();
  }
  co_return co_await readNow(std::move(key));
}

async::Task<std::optional<std::string>> VXSecureStorage::readNow(std::string key) {
  channels::PluginChannel channel(messenger(), kChannel);
  // An answer tells the token's presence only when no write of it overlapped the read.
  std::shared_ptr<AuthTokenSeen> seen = key == kAuthToken ? authToken_ : nullptr;
  const std::uint64_t changes = seen ? seen->changes : 0;
  const bool quiet = seen && seen->writing == 0;
  // Both tests are needed. A write begun during the read moves changes, say from 3 to 4. A write
  // already under way may finish during the read and leave changes at 3, which only quiet reveals.
  auto settled = [&] { return quiet && seen->changes == changes; };
  // Arguments are built outside co_await (GCC 12 mishandles literals inside it).
  auto call = channel.invoke(std::string("read"), channels::Json{{"key", key}});
  channels::Json result;
  try {
    result = co_await std::move(call);
    if (!result.is_null() && !result.is_string())
      throw std::runtime_error("secure storage: the value of " + key + " is not a text (" + result.type_name() + ")");
  } catch (...) {
    if (settled()) seen->present.reset();
    throw;
  }
  // An empty text counts as not signed in, yet the caller still receives it as an empty text, not
  // as none.
  if (settled()) seen->present = result.is_string() && !result.get<std::string>().empty();
  if (result.is_null()) co_return std::nullopt;
  co_return result.get<std::string>();
}

async::Task<void> VXSecureStorage::write(std::string key, std::string value) {
  auto op = change(std::move(key), std::move(value));
  co_await std::move(op);
}

async::Task<void> VXSecureStorage::remove(std::string key) {
  auto op = change(std::move(key), std::nullopt);
  co_await std::move(op);
}

async::Task<void> VXSecureStorage::change(std::string key, std::optional<std::string> value) {
  ahead_.erase(key);
  // Taken before the text is moved into the arguments below.
  const bool filled = value && !value->empty();
  // Arguments are built outside co_await (GCC 12 mishandles literals inside it).
  channels::Json args{{"key", key}};
  if (value) args["value"] = std::move(*value);
  channels::PluginChannel channel(messenger(), kChannel);
  // Moving the text out leaves the optional engaged, so this still tells a write from a delete.
  auto call = channel.invoke(std::string(value ? "write" : "delete"), std::move(args));
  if (key != kAuthToken) {
    co_await std::move(call);
    co_return;
  }
  // The coroutine holds its own reference, so the record outlives the storage object if need be.
  auto seen = authToken_;
  const auto started = seen->begin();
  try {
    co_await std::move(call);
  } catch (...) {
    seen->end(started, std::nullopt);
    throw;
  }
  // With two overlapping writes numbered 1 and 2, the end of 1 changes nothing but the count in
  // flight; only 2, the latest started, sets the presence.
  seen->end(started, filled);
}

async::Task<std::optional<std::string>> VXSecureStorage::getAuthToken() { return read(kAuthToken); }
async::Task<std::optional<std::string>> VXSecureStorage::getRefreshToken() { return read(kRefreshToken); }
async::Task<std::optional<std::string>> VXSecureStorage::getUserData() { return read(kUserData); }

async::Task<void> VXSecureStorage::saveLoginData(std::string accessToken, std::string refreshToken,
                                                 std::string userDataJson, std::string userId, std::string role) {
  // Held until the coroutine ends. The write calls below do not lock, so they can run under it.
  auto guard = co_await session_.lock();
  co_await write(kAuthToken, accessToken);
  co_await write(kRefreshToken, refreshToken);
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
  // Host tokens of peer rooms have keys built from the room id and are not in this list.
  for (const char* key :
       {kUserToken, kUserId, kUserRole, kUserData, kUserActions, kAuthToken, kRefreshToken, kUserAvatar}) {
    co_await remove(key);
  }
}

async::Task<bool> VXSecureStorage::updateAuthTokensIfCurrent(std::string expectedRefreshToken, std::string accessToken,
                                                             std::string refreshToken) {
  auto guard = co_await session_.lock();
  // Read under the lock, so no other session sequence can change the token between this check and
  // the writes.
  auto current = co_await read(kRefreshToken);
  // A missing token compares as empty text. If "r1" is expected and a new sign-in has stored "r2",
  // nothing is written.
  if (current.value_or("") != expectedRefreshToken) co_return false;
  co_await write(kAuthToken, accessToken);
  co_await write(kRefreshToken, refreshToken);
  co_await write(kUserToken, accessToken);
  co_return true;
}

async::Task<std::optional<std::string>> VXSecureStorage::getSpeakingPeerHostToken(std::string roomId) {
  return read(kHostTokenPrefix + roomId);
}

async::Task<void> VXSecureStorage::setSpeakingPeerHostToken(std::string token, std::string roomId) {
  return write(kHostTokenPrefix + roomId, std::move(token));
}

async::Task<void> VXSecureStorage::clearSpeakingPeerHostToken(std::string roomId) {
  return remove(kHostTokenPrefix + roomId);
}

}  // namespace sorvani::app
