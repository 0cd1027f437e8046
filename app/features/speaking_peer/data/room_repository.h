#pragma once
// Rooms over REST ("/api/speaking/rooms"), the readers of the answers, and the device's
// room records: the active host and guest room (preference store), the host tokens (secure
// store) and the learner's display name for rooms.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {
class VXSecureStorage;
}

namespace sorvani::app::peer {

using TimePoint = std::chrono::system_clock::time_point;

// The rooms' own error: one message key.
struct SpeakingPeerException : std::runtime_error {
  explicit SpeakingPeerException(std::string k)
      : std::runtime_error("SpeakingPeerException(" + k + ")"), key(std::move(k)) {}
  std::string key;
};

enum class SpeakingRoomLifecycleStatus { waiting, active };
enum class SpeakingPeerSessionStatus { waiting, connected, ended };

struct SpeakingRoomCreateResponse {
  std::string roomId;
  std::string hostToken;
  TimePoint expiresAt;
  std::optional<std::string> shortCode;
  static SpeakingRoomCreateResponse fromJson(const nlohmann::json& j);
};

struct SpeakingRoomStatusResponse {
  std::optional<std::string> roomId;
  SpeakingRoomLifecycleStatus status = SpeakingRoomLifecycleStatus::waiting;
  bool hasHost = false;
  bool hasGuest = false;
  TimePoint expiresAt;
  static SpeakingRoomStatusResponse fromJson(const nlohmann::json& j);
};

struct SpeakingRoomIceServerEntry {
  std::string urls;
  std::optional<std::string> username, credential, credentialType;
};

struct SpeakingRoomIceServersResponse {
  std::vector<SpeakingRoomIceServerEntry> iceServers;
  long long ttlSeconds = 0;
  bool hasTurn() const;
  // As the WebRTC layer takes them; credentials are passed on, never logged.
  nlohmann::json toRtcIceServers() const;
  static SpeakingRoomIceServersResponse fromJson(const nlohmann::json& j);
};

// Readers throw std::invalid_argument (a broken rule) for a malformed answer.
TimePoint readExpiresAt(const nlohmann::json& j);

struct SpeakingPeerSession {
  std::string sessionId;
  std::string code;
  int participantCount = 0;
  SpeakingPeerSessionStatus status = SpeakingPeerSessionStatus::waiting;
  std::optional<TimePoint> expiresAt;
};

struct SpeakingPeerRoomStatus {
  SpeakingPeerSessionStatus status = SpeakingPeerSessionStatus::waiting;
  bool hasHost = false;
  bool hasGuest = false;
  TimePoint expiresAt;
};

struct SpeakingPeerRoomRecord {
  std::string roomId;
  TimePoint expiresAt;
};

class SpeakingRoomApiClient {
 public:
  explicit SpeakingRoomApiClient(std::shared_ptr<http::HttpClient> http) : http_(std::move(http)) {}
  async::Task<SpeakingRoomCreateResponse> createRoom();
  // `limit`: the whole request's time-out, when shorter than the client's.
  async::Task<SpeakingRoomStatusResponse> getRoomStatus(std::string roomId,
                                                        std::optional<std::chrono::milliseconds> limit = std::nullopt);
  async::Task<SpeakingRoomStatusResponse> getRoomByCode(std::string code);
  async::Task<SpeakingRoomIceServersResponse> getIceServers();

 private:
  std::shared_ptr<http::HttpClient> http_;
};

// Host tokens in the secure store, one key per room.
class SpeakingPeerHostTokenStorage {
 public:
  explicit SpeakingPeerHostTokenStorage(VXSecureStorage& secure) : secure_(secure) {}
  async::Task<void> save(std::string token, std::string roomId);
  async::Task<std::optional<std::string>> read(std::string roomId);
  async::Task<void> clear(std::string roomId);

 private:
  VXSecureStorage& secure_;
};

// One remembered room under `key` of the preference store.
class SpeakingPeerRoomRecordStore {
 public:
  SpeakingPeerRoomRecordStore(std::string key, prefs::PreferenceStore& store) : key_(std::move(key)), store_(store) {}
  async::Task<void> save(TimePoint expiresAt, std::string roomId);
  std::optional<SpeakingPeerRoomRecord> read();
  async::Task<void> remove();
  // Reads a stored record text; nothing for anything malformed.
  static std::optional<SpeakingPeerRoomRecord> parse(const std::string& text);

 private:
  std::string key_;
  prefs::PreferenceStore& store_;
};

class SpeakingPeerDisplayNameStorage {
 public:
  static constexpr const char* kKey = "speaking_peer_display_name";
  explicit SpeakingPeerDisplayNameStorage(prefs::PreferenceStore& store) : store_(store) {}
  std::optional<std::string> read();
  // Stored trimmed, only when the general display name rule accepts it.
  async::Task<void> save(std::string name);

 private:
  prefs::PreferenceStore& store_;
};

class SpeakingPeerRepository {
 public:
  SpeakingPeerRepository(std::shared_ptr<SpeakingRoomApiClient> api,
                         std::shared_ptr<SpeakingPeerHostTokenStorage> tokens, prefs::PreferenceStore& store);
  async::Task<SpeakingPeerSession> createSession();
  async::Task<SpeakingPeerSession> joinSession(std::string input);
  async::Task<SpeakingPeerRoomStatus> getRoomStatus(std::string roomId,
                                                    std::optional<std::chrono::milliseconds> limit = std::nullopt);
  async::Task<SpeakingPeerSession> leaveSession(std::string roomId);
  std::optional<SpeakingPeerSession> readPersistedActiveHostSession();
  std::optional<SpeakingPeerSession> readPersistedActiveGuestSession();
  async::Task<void> clearPersistedActiveHostSession();
  async::Task<void> clearPersistedActiveGuestSession();
  SpeakingRoomApiClient& api() { return *api_; }
  SpeakingPeerHostTokenStorage& tokens() { return *tokens_; }

  // "abc" -> "ABC"; with a "-" lower case (a room id); trimmed.
  static std::string normalizeJoinCode(const std::string& input);

 private:
  std::shared_ptr<SpeakingRoomApiClient> api_;
  std::shared_ptr<SpeakingPeerHostTokenStorage> tokens_;
  SpeakingPeerRoomRecordStore host_;
  SpeakingPeerRoomRecordStore guest_;
};

}  // namespace sorvani::app::peer
