#pragma once
// The partner search: connect the room channel, queue with "find-partner" and wait for the
// server's match (one of the two hosts the new room and gets its host token), or join a room
// by the id an invite gave. It publishes one state; the lobby page (and the join page, which
// searches through it too) renders it and opens the call when it asks.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "app/features/speaking_peer/services/call_state.h"
#include "app/features/speaking_peer/services/wait_timers.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"

namespace sorvani::app::peer {

struct SpeakingPeerLobbyState {
  bool isSearching = true;
  std::optional<int> queuePosition;
  std::optional<std::string> errorMessageKey;
  bool shouldNavigateToCall = false;
  std::optional<std::string> matchedRoomId;
  std::optional<std::string> partnerDisplayName;
  bool matchedIsHost = false;
  bool operator==(const SpeakingPeerLobbyState&) const = default;
};

// A failure that carries a message key: the name rules and the search's own refusals.
struct SpeakingPeerLobbyKeyError : std::runtime_error {
  explicit SpeakingPeerLobbyKeyError(std::string k) : std::runtime_error(k), key(std::move(k)) {}
  std::string key;
};

// What the search does outside itself.
class SpeakingPeerLobbyPorts {
 public:
  virtual ~SpeakingPeerLobbyPorts() = default;
  virtual async::Task<std::optional<std::string>> accessToken() = 0;
  virtual std::optional<std::string> storedDisplayName() = 0;
  // The account's name, else the stored one, else the fallback.
  virtual async::Task<std::string> identityName(std::string fallback) = 0;
  virtual async::Task<void> connect(std::string token) = 0;
  // Every event of the room channel, under the lobby's own watch.
  [[nodiscard]] virtual async::Subscription watchLobby(std::function<void(const SpeakingPeerSocketEvent&)> fn) = 0;
  virtual void findPartner(const std::string& displayName) = 0;
  virtual void cancelSearch() = 0;
  virtual async::Task<void> saveHostToken(std::string token, std::string roomId) = 0;
  virtual void joinRoom(const std::string& roomId, const std::string& displayName,
                        const std::optional<std::string>& hostToken) = 0;
  virtual async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string roomId) = 0;
  virtual async::Task<SpeakingPeerSession> joinSession(std::string roomId) = 0;
};
std::shared_ptr<SpeakingPeerLobbyPorts> servicesLobbyPorts(std::shared_ptr<SpeakingPeerServices> services);

class SpeakingPeerLobbyNotifier {
 public:
  using Listener = std::function<void(const SpeakingPeerLobbyState& previous, const SpeakingPeerLobbyState& now)>;

  SpeakingPeerLobbyNotifier(std::shared_ptr<SpeakingPeerLobbyPorts> ports,
                            std::shared_ptr<SpeakingPeerCallClock> clock);
  // Leaves the queue ("cancel-search") when still in it.
  ~SpeakingPeerLobbyNotifier();
  SpeakingPeerLobbyNotifier(const SpeakingPeerLobbyNotifier&) = delete;
  SpeakingPeerLobbyNotifier& operator=(const SpeakingPeerLobbyNotifier&) = delete;

  const SpeakingPeerLobbyState& state() const { return state_; }
  void setListener(Listener fn) { listener_ = std::move(fn); }
  // Called once per holder, 45 s into a search that is still running.
  void setOnOfferVessa(std::function<void()> fn) { onOfferVessa_ = std::move(fn); }

  async::Task<void> startSearch(std::string fallbackDisplayLabel);
  async::Task<void> cancelSearch();
  async::Task<void> joinWithCode(std::string input);
  void clearNavigationIntent();
  // The learner's session ended: everything stops, nothing more is published.
  void sessionEnded();
  void onSocketEvent(const SpeakingPeerSocketEvent& e);

  // For tests.
  bool inQueue() const { return inQueue_; }
  const SpeakingPeerLobbyWaitTimers& timers() const { return *timers_; }

 private:
  template <class F>
  void update(F&& change) {
    auto next = state_;
    change(next);
    publish(next);
  }
  void publish(const SpeakingPeerLobbyState& next);
  async::Task<std::string> resolveDisplayName(std::string fallback);
  async::Task<void> completePartnerFound(std::string roomId, std::optional<std::string> partner,
                                         std::optional<std::string> hostToken);
  void onSearchTimeout();
  void leaveQueueBestEffort();
  void unwatch();

  std::shared_ptr<SpeakingPeerLobbyPorts> ports_;
  std::shared_ptr<SpeakingPeerCallClock> clock_;
  SpeakingPeerLobbyState state_;
  Listener listener_;
  std::function<void()> onOfferVessa_;
  std::unique_ptr<SpeakingPeerLobbyWaitTimers> timers_;
  async::Subscription socketSubscription_;
  bool inQueue_ = false;
  bool joiningByRoomId_ = false;
  bool ended_ = false;
  std::string searchDisplayName_;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
