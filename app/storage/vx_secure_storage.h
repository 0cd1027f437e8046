#pragma once
// The one place for the signed-in learner's secrets: tokens, the signed-in user and the
// host tokens of peer rooms, kept by the secure-storage plugin (Secret Service) through
// the channel "sorvani/secure_storage". Keeps no state of its own but a read started ahead
// and whether the access token is there as this process last saw it.
//
// Write sequences are not atomic: a failing step ends the sequence and its error reaches
// the caller unchanged (channels::PluginError / PluginUnavailable); earlier
// keys keep their new values, later ones their old values.

#include <glib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sorvani/async/completer.h"
#include "sorvani/async/mutex.h"
#include "sorvani/async/task.h"

namespace sorvani::engine {
class PluginBus;
}

namespace sorvani::app {

class VXSecureStorage {
 public:
  static constexpr const char* kChannel = "sorvani/secure_storage";
  static constexpr const char* kAuthToken = "auth_token";
  static constexpr const char* kRefreshToken = "refresh_token";
  static constexpr const char* kUserToken = "user_token";
  static constexpr const char* kUserId = "user_id";
  static constexpr const char* kUserRole = "user_role";
  static constexpr const char* kUserData = "user_data";
  static constexpr const char* kUserActions = "user_actions";
  static constexpr const char* kUserAvatar = "user_avatar";
  static constexpr const char* kHostTokenPrefix = "speaking_peer_host_token_";

  // The process-wide instance, on the default messenger.
  static VXSecureStorage& instance();
  // `messenger` null: channels::defaultPluginBus() at each call. Tests pass their own.
  explicit VXSecureStorage(engine::PluginBus* messenger = nullptr) : messenger_(messenger) {}

  async::Task<std::optional<std::string>> getAuthToken();
  async::Task<std::optional<std::string>> getRefreshToken();
  async::Task<std::optional<std::string>> getUserData();
  // auth_token, refresh_token, user_token (= access token), user_id, user_role, user_data.
  async::Task<void> saveLoginData(std::string accessToken, std::string refreshToken, std::string userDataJson,
                                  std::string userId, std::string role);
  // auth_token, refresh_token, user_token (= access token).
  async::Task<void> updateAuthTokens(std::string accessToken, std::string refreshToken);
  // Deletes user_token, user_id, user_role, user_data, user_actions, auth_token,
  // refresh_token, user_avatar; the first failing delete ends it.
  async::Task<void> clearUserData();

  // updateAuthTokens, but only while "refresh_token" still holds `expectedRefreshToken`:
  // a renewal that finishes after a sign-out or another sign-in stores nothing. Returns
  // whether it wrote. The session sequences above never interleave with each other.
  async::Task<bool> updateAuthTokensIfCurrent(std::string expectedRefreshToken, std::string accessToken,
                                              std::string refreshToken);

  // Starts reading `key` now, for a read known to come soon (the first route's guard reads
  // "auth_token" once the app is built): that read takes this answer instead of asking
  // again. A write or delete of the key drops it, and so does its age past kReadAheadMs.
  void readAhead(std::string key);
  static constexpr gint64 kReadAheadMs = 1000;

  // Whether "auth_token" holds a non-empty value, as this process last read, wrote or
  // deleted it; none before the first answer, after a failed one, or while a write of it
  // is under way. Lets a check that runs on every page switch answer without a keyring
  // round trip; every read still asks the keyring and brings this up to date.
  std::optional<bool> knownSignedIn() const { return authToken_->present; }

  async::Task<std::optional<std::string>> getSpeakingPeerHostToken(std::string roomId);
  async::Task<void> setSpeakingPeerHostToken(std::string token, std::string roomId);
  async::Task<void> clearSpeakingPeerHostToken(std::string roomId);

 private:
  engine::PluginBus& messenger() const;
  async::Task<std::optional<std::string>> read(std::string key);
  async::Task<std::optional<std::string>> readNow(std::string key);
  async::Task<void> write(std::string key, std::string value);
  async::Task<void> remove(std::string key);
  // A write (with a value) or delete (without) through the plugin; one of "auth_token" also
  // updates what knownSignedIn tells.
  async::Task<void> change(std::string key, std::optional<std::string> value);

  engine::PluginBus* messenger_;
  async::AsyncMutex session_;
  struct Ahead {
    std::shared_ptr<async::Completer<std::optional<std::string>>> answer;
    gint64 startedUs;
  };
  std::map<std::string, Ahead> ahead_;
  // Shared with the calls in flight, which may outlive a test's instance.
  struct AuthTokenSeen {
    std::optional<bool> present;
    std::uint64_t changes = 0;  // writes and deletes started
    int writing = 0;            // of them, not answered yet
    // Unknown until the keyring confirms a change; a failed one leaves it unknown.
    std::uint64_t begin() {
      present.reset();
      ++writing;
      return ++changes;
    }
    void end(std::uint64_t change, std::optional<bool> after) {
      --writing;
      if (after && change == changes) present = after;
    }
  };
  std::shared_ptr<AuthTokenSeen> authToken_ = std::make_shared<AuthTokenSeen>();
};

}  // namespace sorvani::app
