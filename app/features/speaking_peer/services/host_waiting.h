#pragma once
// The host's side of a room from the choice to host until the partner is in: it reopens the
// learner's stored room or creates one, joins it on the room channel as host, watches for the
// guest (the channel's report and a status poll), the room's lifetime and the AI-partner offer,
// and leaves on request or when the room ends. It publishes one state; the host page renders
// it, shows its message keys as texts and carries out the navigation it asks for.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "app/features/speaking_peer/services/call_state.h"
#include "app/features/speaking_peer/services/room_services.h"
#include "app/features/speaking_peer/services/wait_timers.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"

namespace sorvani::app::peer {

struct SpeakingPeerHostWaitingState {
  bool isCreating = true;
  std::optional<std::string> sessionId;
  std::optional<std::string> sessionCode;
  std::optional<std::string> inviteLink;
  std::optional<std::string> errorMessageKey;
  std::optional<std::string> successMessageKey;
  bool shouldNavigateToCall = false;
  std::optional<std::string> joinedParticipantId;
  std::optional<std::string> joinedParticipantDisplayName;
  bool isRefreshingConnection = false;
  std::optional<TimePoint> expiresAt;
  bool showExpiryWarning = false;
  bool shouldNavigateToEntry = false;
  std::optional<std::string> infoMessageKey;
  bool showVessaPrompt = false;
  bool vessaPromptDismissed = false;
  bool operator==(const SpeakingPeerHostWaitingState&) const = default;
};

// What the host room does outside itself.
class SpeakingPeerHostRoomPorts {
 public:
  virtual ~SpeakingPeerHostRoomPorts() = default;
  virtual async::Task<std::optional<ResumedRoom>> tryResumeActiveHostSession(TimePoint now) = 0;
  virtual async::Task<SpeakingPeerSession> createSession() = 0;
  virtual async::Task<SpeakingPeerRoomStatus> roomStatus(std::string roomId) = 0;
  // Forgets the room on this device: its host token and the host and guest records.
  virtual async::Task<void> leaveSession(std::string roomId) = 0;
  // "leave-room" on the room channel.
  virtual void leaveRoom() = 0;
  [[nodiscard]] virtual async::Subscription watchRoom(const std::string& roomId,
                                                      std::function<void(const SpeakingPeerSocketEvent&)> fn) = 0;
  virtual async::Task<std::optional<std::string>> accessToken() = 0;
  // The account's name, else the stored room name, else the fallback.
  virtual async::Task<std::string> displayName(std::string fallback) = 0;
  virtual async::Task<void> joinAsHost(std::string displayName, std::string roomId, std::string token) = 0;
  virtual std::string inviteLink(const std::string& roomId) = 0;
};
std::shared_ptr<SpeakingPeerHostRoomPorts> servicesHostRoomPorts(std::shared_ptr<SpeakingPeerServices> services);

class SpeakingPeerHostWaitingNotifier {
 public:
  using Listener =
      std::function<void(const SpeakingPeerHostWaitingState& previous, const SpeakingPeerHostWaitingState& now)>;

  SpeakingPeerHostWaitingNotifier(std::shared_ptr<SpeakingPeerHostRoomPorts> ports,
                                  std::shared_ptr<SpeakingPeerCallClock> clock);
  // Sends nothing to the server and keeps the stored room: the call page and a later resume
  // use it.
  ~SpeakingPeerHostWaitingNotifier();
  SpeakingPeerHostWaitingNotifier(const SpeakingPeerHostWaitingNotifier&) = delete;
  SpeakingPeerHostWaitingNotifier& operator=(const SpeakingPeerHostWaitingNotifier&) = delete;

  const SpeakingPeerHostWaitingState& state() const { return state_; }
  void setListener(Listener fn) { listener_ = std::move(fn); }

  // Reopens the stored room or creates one; also the retry after a failure.
  async::Task<void> resumeOrCreateSession(std::string fallbackDisplayLabel);
  // Leaves the room on the channel and forgets it on this device.
  async::Task<void> leaveWaitingSession();
  void notifyInviteLinkCopied();
  void dismissVessaPrompt();
  void clearNavigationIntent();
  void clearTransientMessages();
  // The learner's session ended: everything stops, nothing more is published.
  void sessionEnded();
  void onSocketEvent(const SpeakingPeerSocketEvent& e);

  // For tests.
  const SpeakingPeerHostWaitTimers* timers() const { return timers_.get(); }
  bool watching() const { return watchedRoomId_.has_value(); }

 private:
  template <class F>
  void update(F&& change) {
    auto next = state_;
    change(next);
    publish(next);
  }
  void publish(const SpeakingPeerHostWaitingState& next);
  async::Task<void> applyHostSession(std::string sessionId, std::string code, std::optional<TimePoint> expiresAt,
                                     bool guestAlreadyJoined);
  async::Task<bool> connectAndJoinAsHost(std::string roomId);
  void attachSocket(const std::string& roomId);
  void detachSocket();
  void markGuestJoined(std::optional<std::string> participantId, std::optional<std::string> displayName);
  // The room is over (gone, shut down, expired): leave it, then send the page to the hub.
  void endRoom(std::string key);
  async::Task<void> leaveEndedRoom(std::string key);
  async::Task<void> reconnectHostSocket();

  std::shared_ptr<SpeakingPeerHostRoomPorts> ports_;
  std::shared_ptr<SpeakingPeerCallClock> clock_;
  SpeakingPeerHostWaitingState state_;
  Listener listener_;
  std::unique_ptr<SpeakingPeerHostWaitTimers> timers_;
  async::Subscription socketSubscription_;
  std::optional<std::string> watchedRoomId_;
  std::string fallbackDisplayLabel_;
  bool ended_ = false;
  bool roomOver_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
