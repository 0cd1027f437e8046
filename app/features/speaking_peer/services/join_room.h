#pragma once
// Joining someone else's room as guest: the room id or code is checked, the server is asked whether
// the room can be joined, the joined room is remembered and the call is asked for. A stored
// guest room the learner was part of is reopened without a new join.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/services/call_state.h"
#include "app/features/speaking_peer/services/room_services.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/task.h"

namespace sorvani::app::peer {

struct SpeakingPeerJoinState {
  std::string roomId;
  bool isJoining = false;
  bool shouldNavigateToCall = false;
  std::optional<std::string> sessionId;
  std::optional<std::string> errorMessageKey;
  bool operator==(const SpeakingPeerJoinState&) const = default;
};

class SpeakingPeerJoinPorts {
 public:
  virtual ~SpeakingPeerJoinPorts() = default;
  virtual async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string roomId) = 0;
  virtual async::Task<SpeakingPeerSession> joinSession(std::string roomId) = 0;
  virtual async::Task<std::optional<ResumedRoom>> tryResumeActiveGuestSession(std::optional<std::string> preferred,
                                                                              TimePoint now) = 0;
};
std::shared_ptr<SpeakingPeerJoinPorts> servicesJoinPorts(std::shared_ptr<SpeakingPeerServices> services);

class SpeakingPeerJoinNotifier {
 public:
  using Listener = std::function<void(const SpeakingPeerJoinState& previous, const SpeakingPeerJoinState& now)>;

  SpeakingPeerJoinNotifier(std::shared_ptr<SpeakingPeerJoinPorts> ports, std::shared_ptr<SpeakingPeerCallClock> clock);
  ~SpeakingPeerJoinNotifier();
  SpeakingPeerJoinNotifier(const SpeakingPeerJoinNotifier&) = delete;
  SpeakingPeerJoinNotifier& operator=(const SpeakingPeerJoinNotifier&) = delete;

  const SpeakingPeerJoinState& state() const { return state_; }
  void setListener(Listener fn) { listener_ = std::move(fn); }

  // The field's text, trimmed; clears the error.
  void updateRoomId(const std::string& value);
  // Joins `roomId`, or the state's room id without one.
  async::Task<void> join(std::optional<std::string> roomId = std::nullopt);
  // Joins a link's room, once per holder.
  async::Task<void> maybeAutoJoin(std::string roomId);
  // Reopens a stored guest room; true when there was one to reopen.
  async::Task<bool> tryResumeToCall(std::optional<std::string> preferredRoomId);
  void clearNavigationIntent();

  // Empty stays empty; a room id (also one inside an invite link) is lowered; anything else is
  // upper-cased.
  static std::string normalizeJoinInput(const std::string& raw);

 private:
  void publish(const SpeakingPeerJoinState& next);
  template <class F>
  void update(F&& change) {
    auto next = state_;
    change(next);
    publish(next);
  }

  std::shared_ptr<SpeakingPeerJoinPorts> ports_;
  std::shared_ptr<SpeakingPeerCallClock> clock_;
  SpeakingPeerJoinState state_;
  Listener listener_;
  bool autoJoinAttempted_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
