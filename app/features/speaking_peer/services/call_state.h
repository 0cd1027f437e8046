#pragma once
// The state of one call between two learners and everything that happens to it on this
// device: the room channel's events, the media start and restarts, the partner's media, the
// room's expiry, the live topic and the switches. The call page renders the state and turns
// its one-shot intents into notices and the way back to the hub.
//
// What the holder uses is behind `SpeakingPeerCallPorts` and its time behind
// `SpeakingPeerCallClock`, so that the reactions can be driven by a test without a server
// and without waiting.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "app/features/speaking_peer/services/room_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"

namespace sorvani::app::peer {

class SpeakingPeerServices;

// Wall time and timers of the call. The main-loop one is the app's; tests move their own.
class SpeakingPeerCallClock {
 public:
  struct Handle {
    virtual ~Handle() = default;
  };
  virtual ~SpeakingPeerCallClock() = default;
  virtual TimePoint now() = 0;
  // Destroying the handle stops the timer.
  virtual std::unique_ptr<Handle> every(std::chrono::milliseconds period, std::function<void()> fn) = 0;
  virtual std::unique_ptr<Handle> once(std::chrono::milliseconds after, std::function<void()> fn) = 0;
};
std::shared_ptr<SpeakingPeerCallClock> mainLoopSpeakingPeerCallClock();

// What a call does outside itself.
class SpeakingPeerCallPorts {
 public:
  virtual ~SpeakingPeerCallPorts() = default;
  [[nodiscard]] virtual async::Subscription watchRoom(const std::string& roomId,
                                                      std::function<void(const SpeakingPeerSocketEvent&)> fn) = 0;
  virtual async::Task<SpeakingPeerDisplayIdentity> localIdentity(std::string fallbackName) = 0;
  virtual async::Task<std::optional<std::string>> accessToken() = 0;
  virtual async::Task<void> joinAsHost(std::string displayName, std::string roomId, std::string token) = 0;
  virtual async::Task<void> startMedia(bool audio, std::string displayName, SpeakingPeerSignalingRole role,
                                       std::string roomId, bool useFrontCamera, bool video) = 0;
  virtual void stopMedia() = 0;
  virtual bool hasLocalStream() = 0;
  virtual std::optional<PeerMediaStream> remoteStream() = 0;
  [[nodiscard]] virtual async::Subscription onRemoteStream(std::function<void(const PeerMediaStream&)> fn) = 0;
  virtual async::Task<SpeakingPeerRoomStatus> roomStatus(std::string roomId) = 0;
  virtual void leaveRoom() = 0;
  virtual async::Task<void> forgetRoom(std::string roomId, bool guest) = 0;
  virtual async::Task<void> forgetGuestRoom() = 0;
  virtual void shuffleTopic(std::string roomId) = 0;
  virtual void setAudioEnabled(bool on) = 0;
  virtual void setVideoEnabled(bool on) = 0;
  virtual void switchCamera() = 0;
  virtual async::Task<bool> setSpeakerphoneEnabled(bool on) = 0;
};
std::shared_ptr<SpeakingPeerCallPorts> servicesCallPorts(std::shared_ptr<SpeakingPeerServices> services);

struct SpeakingPeerCallState {
  bool isVideoEnabled = true;
  bool isMicEnabled = true;
  bool isSpeakerOn = true;
  bool useFrontCamera = true;
  bool isLoadingIdentity = true;
  std::optional<std::string> localDisplayName;
  std::optional<std::string> localInitials;
  std::string partnerDisplayNameKey = "speakingPeerMockParticipantName";
  std::optional<std::string> sessionCode;
  std::optional<std::string> sessionId;
  bool shouldNavigateToEntry = false;
  std::optional<std::string> feedbackMessageKey;
  bool isLoadingMedia = false;
  bool isLocalStreamReady = false;
  bool isRemoteStreamReady = false;
  int remoteMediaRevision = 0;
  int remoteVideoTrackCount = 0;
  int remoteAudioTrackCount = 0;
  bool isRemoteVideoEnabled = true;
  bool isRemoteMicEnabled = true;
  bool isWaitingForHostReconnect = false;
  bool isWaitingForGuestReconnect = false;
  std::optional<TimePoint> expiresAt;
  bool showExpiryWarning = false;
  std::optional<std::string> infoMessageKey;
  std::optional<SpeakingPeerTopic> topic;
  bool operator==(const SpeakingPeerCallState&) const = default;
};

class SpeakingPeerCallNotifier {
 public:
  using Listener = std::function<void(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now)>;
  static constexpr std::chrono::seconds kExpiryTick{1};
  static constexpr std::chrono::milliseconds kRemoteMediaPoll{400};

  SpeakingPeerCallNotifier(std::shared_ptr<SpeakingPeerCallPorts> ports, std::shared_ptr<SpeakingPeerCallClock> clock);
  ~SpeakingPeerCallNotifier();
  SpeakingPeerCallNotifier(const SpeakingPeerCallNotifier&) = delete;
  SpeakingPeerCallNotifier& operator=(const SpeakingPeerCallNotifier&) = delete;

  const SpeakingPeerCallState& state() const { return state_; }
  // Called on every change with the state before it.
  void setListener(Listener fn) { listener_ = std::move(fn); }

  async::Task<void> configure(std::string fallbackDisplayName, std::optional<std::string> partnerNameKey,
                              SpeakingPeerSignalingRole role, std::optional<std::string> roomIdOrCode,
                              std::optional<std::string> sessionId);
  void toggleMic();
  void toggleVideo();
  void flipCamera();
  void toggleSpeaker();
  void shuffleTopic();
  async::Task<void> leaveSession();
  void clearNavigationIntent();
  // The learner's session is over (sign-out, another learner): everything stops, nothing is
  // published any more.
  void sessionEnded();
  // Events as the room channel delivers them (the watch calls this).
  void onSocketEvent(const SpeakingPeerSocketEvent& e);

  // For tests.
  bool expiryTimerRunning() const { return expiryTimer_ != nullptr; }
  bool remotePollRunning() const { return pollTimer_ != nullptr; }
  bool watching() const { return watchedSessionId_.has_value(); }
  int hostRejoins() const { return hostRejoins_; }

  // Joins again after "already-in-room" are this far apart at least.
  static constexpr std::chrono::milliseconds kHostRejoinGap{600};

 private:
  void publish(const SpeakingPeerCallState& next);
  template <class F>
  void update(F&& change) {
    auto next = state_;
    change(next);
    publish(next);
  }
  bool leaving() const { return state_.shouldNavigateToEntry; }
  bool mediaIdle() const { return !state_.isLoadingMedia; }
  bool isHost() const { return role_ == SpeakingPeerSignalingRole::host; }
  void attachSocket(const std::string& sessionId);
  void detachSocket();
  async::Task<void> loadLocalIdentity();
  async::Task<bool> connectAndJoinAsHost();
  async::Task<void> startMedia(std::string displayName, SpeakingPeerSignalingRole role, std::string sessionId);
  void syncRemoteMediaState();
  void updatePoll(bool ready);
  void maybeRequestInitialTopic();
  async::Task<void> endCall(std::string key);
  void rejoinAsHost();
  void resetRemoteMedia(SpeakingPeerCallState& s) const;
  async::Task<void> onGuestReturnedToRoom();
  async::Task<void> onHostReturnedToRoom();
  async::Task<void> restartCallMedia(std::string sessionId);
  async::Task<void> resolveAndWatchExpiry(std::string sessionId);
  void expiryTick();
  async::Task<void> onSessionExpired();
  async::Task<void> applySpeakerphoneTarget();
  void spawn(async::Task<void> task, const char* what);

  std::shared_ptr<SpeakingPeerCallPorts> ports_;
  std::shared_ptr<SpeakingPeerCallClock> clock_;
  SpeakingPeerCallState state_;
  Listener listener_;
  async::Subscription socketSubscription_, remoteStreamSubscription_;
  std::optional<std::string> watchedSessionId_;
  std::optional<SpeakingPeerSignalingRole> role_;
  std::optional<std::string> fallbackDisplayName_;
  std::unique_ptr<SpeakingPeerCallClock::Handle> expiryTimer_, pollTimer_, rejoinTimer_;
  std::optional<TimePoint> lastRejoinAt_;
  std::set<std::string> watchedRemoteTrackIds_;
  std::optional<bool> pendingSpeakerphoneTarget_;
  bool isApplyingSpeakerphone_ = false;
  bool initialTopicRequested_ = false;
  int hostRejoins_ = 0;
  bool ending_ = false;  // the call is ending: a second end waits for nothing
  bool stopped_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
