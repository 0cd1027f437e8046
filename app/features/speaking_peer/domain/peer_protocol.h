#pragma once
// The room channel's values and events, the readers of what the server sends on it and the
// builders of what the app sends, and the small shared rules of the rooms: room ids, invite
// and join links, room lifetime, display names. Pure functions: no network, no state, so the
// readers can be fuzzed.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::app::peer {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

struct SpeakingPeerWebRtcDescription {
  std::string type;
  std::string sdp;
  bool operator==(const SpeakingPeerWebRtcDescription&) const = default;
};

struct SpeakingPeerIceCandidate {
  std::string candidate;
  std::optional<std::string> sdpMid;
  std::optional<int> sdpMLineIndex;
  bool operator==(const SpeakingPeerIceCandidate&) const = default;
};

struct SpeakingPeerTopic {
  std::string id;
  std::string title;
  std::string description;
  std::vector<std::string> talkingPoints;
  bool operator==(const SpeakingPeerTopic&) const = default;
  // Nothing when the title is absent or blank.
  static std::optional<SpeakingPeerTopic> fromJson(const Json& object);
};

// Wire forms: exactly these keys, in this order; a candidate always writes all three.
OrderedJson descriptionToJson(const SpeakingPeerWebRtcDescription& d);
OrderedJson candidateToJson(const SpeakingPeerIceCandidate& c);

enum class SpeakingPeerEventKind {
  participantJoined,
  roomEnded,
  partnerLeft,
  hostDisconnected,
  hostReconnected,
  guestDisconnected,
  guestReconnected,
  roomNotFound,
  roomFull,
  alreadyInRoom,
  serverShuttingDown,
  offerReceived,
  answerReceived,
  iceCandidateReceived,
  signalingError,
  topicChanged,
  lobbyWaiting,
  lobbyPartnerFound,
  lobbyPartnerReported,
  lobbyAlreadySearching,
  lobbyFull,
  lobbySearchCancelled,
};

// One incoming event; only the fields of its kind are set.
struct SpeakingPeerSocketEvent {
  SpeakingPeerEventKind kind;
  std::string participantId;
  std::string displayName;
  SpeakingPeerWebRtcDescription description;
  SpeakingPeerIceCandidate candidate;
  std::string key;  // signalling error: a message key
  SpeakingPeerTopic topic;
  std::optional<int> queuePosition;
  std::string roomId;  // partner found
  std::optional<std::string> partnerDisplayName;
  std::optional<std::string> hostToken;
  // The room the server names in the payload ("roomId"), when it names one: signalling for
  // another room than the current one is ignored by its consumers.
  std::optional<std::string> payloadRoomId;

  bool isSignaling() const {
    return kind == SpeakingPeerEventKind::offerReceived || kind == SpeakingPeerEventKind::answerReceived ||
           kind == SpeakingPeerEventKind::iceCandidateReceived || kind == SpeakingPeerEventKind::signalingError;
  }
  // True unless the payload named another room than `roomId`.
  bool concernsRoom(const std::string& roomId) const;
};

// The 24 inbound event names, in the order their handlers are attached.
const std::vector<std::string>& speakingPeerServerEventNames();

// Nothing for an unknown name, a payload that is not an object, or a malformed field.
std::optional<SpeakingPeerSocketEvent> mapServerEvent(std::string_view name, const Json& payload);

// Outgoing payloads, keys in the order the server expects.
OrderedJson joinRoomPayload(const std::string& roomId, const std::string& displayName,
                            const std::optional<std::string>& hostToken);
OrderedJson findPartnerPayload(const std::string& displayName);
OrderedJson reportPartnerPayload(const std::string& reason, const std::string& roomId);
OrderedJson offerPayload(const SpeakingPeerWebRtcDescription& d, const std::string& roomId);
OrderedJson answerPayload(const SpeakingPeerWebRtcDescription& d, const std::string& roomId);
OrderedJson iceCandidatePayload(const SpeakingPeerIceCandidate& c, const std::string& roomId);
OrderedJson shuffleTopicPayload(const std::string& roomId);

// ---- room ids and links ----
bool isValidRoomId(std::string_view text);
std::string normalizeRoomId(std::string_view text);
// A room id the server chose: trimmed, lowered when UUID-shaped, else kept as sent.
std::string roomIdAsSent(std::string_view text);
// `webAppUrl` never ends with "/".
std::string buildInviteLink(const std::string& webAppUrl, const std::string& roomId);
std::optional<std::string> parseRoomIdFromUri(std::string_view uri);

// What a learner types or pastes to join: a room id, the host's room code or a whole invite
// link (its "roomId", else its "code").
struct SpeakingPeerJoinInput {
  enum class Kind { empty, roomId, code, invalid };
  Kind kind = Kind::empty;
  // The room id lowered, the code upper-cased; the trimmed text upper-cased when invalid.
  std::string value;
};
SpeakingPeerJoinInput parseJoinInput(std::string_view raw);
bool isJoinUri(std::string_view uri);
std::optional<std::string> parseJoinRoomId(std::string_view uri);
// "/speaking-peer/join?roomId=<id>"
std::optional<std::string> toJoinLocation(std::string_view uri);

// ---- room lifetime ----
bool isRoomExpired(Clock::time_point expiresAt, Clock::time_point now);
bool shouldShowExpiryWarning(Clock::time_point expiresAt, Clock::time_point now);
Clock::duration remainingDuration(Clock::time_point expiresAt, Clock::time_point now);
long long remainingSeconds(Clock::time_point expiresAt, Clock::time_point now);

// ---- display names (lengths in UTF-16 code units after trimming) ----
std::optional<std::string> validateSpeakingPeerDisplayName(std::string_view name);
std::optional<std::string> validateSpeakingPeerLobbyDisplayName(std::string_view name);
std::string trimText(std::string_view text);

struct SpeakingPeerDisplayIdentity {
  std::string displayName;
  std::string initials;
  bool operator==(const SpeakingPeerDisplayIdentity&) const = default;
};
struct SpeakingPeerUserNames {
  std::string firstName;
  std::string lastName;
  std::string email;
};
// A learner without a first or last name is never shown to partners under the e-mail
// address: the stored name, else the fallback label, stands instead.
SpeakingPeerDisplayIdentity resolveSpeakingPeerLocalIdentity(const std::optional<SpeakingPeerUserNames>& user,
                                                             const std::optional<std::string>& storedName,
                                                             const std::string& fallbackLabel);
// True when nothing names the learner: no first or last name and no stored name.
bool needsSpeakingPeerDisplayNamePrompt(const std::optional<SpeakingPeerUserNames>& user,
                                        const std::optional<std::string>& storedName);

}  // namespace sorvani::app::peer
