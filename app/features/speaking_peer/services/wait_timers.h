#pragma once
// The clocks of waiting for a partner, apart from the pages that show them: the host room's
// guest poll, expiry check and AI-partner offer, and the partner search's time-out and offer. The pages say what
// happened (room shown, guest in, search started, page gone) and render what the holders report; every timer stops with
// `stop()` and with the holder.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/services/call_state.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/task.h"

namespace sorvani::app::peer {

class SpeakingPeerHostWaitTimers {
 public:
  // The guest poll asks at this period for as long as the room waits, answered or not.
  static constexpr std::chrono::seconds kGuestPoll{2};
  static constexpr std::chrono::seconds kExpiryCheck{30};
  static constexpr std::chrono::seconds kVessaOffer{45};

  struct Hooks {
    std::function<async::Task<SpeakingPeerRoomStatus>(std::string roomId)> roomStatus;
    // The poll saw the guest (no name: the poll carries none). Every timer has stopped.
    std::function<void()> guestSeen;
    // The room's lifetime is over. Every timer has stopped.
    std::function<void()> expired;
    std::function<void()> offerVessa;
    // At each expiry check of a room that has not ended: whether 300 s or less are left.
    std::function<void(bool)> warning;
  };

  SpeakingPeerHostWaitTimers(std::shared_ptr<SpeakingPeerCallClock> clock, Hooks hooks);
  ~SpeakingPeerHostWaitTimers();
  SpeakingPeerHostWaitTimers(const SpeakingPeerHostWaitTimers&) = delete;
  SpeakingPeerHostWaitTimers& operator=(const SpeakingPeerHostWaitTimers&) = delete;

  TimePoint now() const { return clock_->now(); }
  // The room is on the page: the expiry check (one now) and the offer start.
  void roomShown(std::string roomId, std::optional<TimePoint> expiresAt);
  // The host is in the room on the socket: the guest poll starts.
  void hostJoined();
  // The socket reported the guest, the room ended, the session ended or the page goes.
  void stop();

  // For tests.
  bool stopped() const { return stopped_; }
  bool pollRunning() const { return poll_ != nullptr; }
  bool expiryCheckRunning() const { return expiry_ != nullptr; }
  bool offerPending() const { return offer_ != nullptr; }
  int polls() const { return polls_; }

 private:
  async::Task<void> pollGuest();
  void checkExpiry();

  std::shared_ptr<SpeakingPeerCallClock> clock_;
  Hooks hooks_;
  std::string roomId_;
  std::optional<TimePoint> expiresAt_;
  std::unique_ptr<SpeakingPeerCallClock::Handle> poll_, expiry_, offer_;
  int polls_ = 0;
  bool stopped_ = false;
  async::Liveness alive_;
};

class SpeakingPeerLobbyWaitTimers {
 public:
  static constexpr std::chrono::seconds kSearchTimeout{120};
  static constexpr std::chrono::seconds kVessaOffer{45};

  struct Hooks {
    // The search ran out of time; the page ends it.
    std::function<void()> timedOut;
    // Offered once per page, only while a search runs.
    std::function<void()> offerVessa;
  };

  SpeakingPeerLobbyWaitTimers(std::shared_ptr<SpeakingPeerCallClock> clock, Hooks hooks);
  ~SpeakingPeerLobbyWaitTimers();
  SpeakingPeerLobbyWaitTimers(const SpeakingPeerLobbyWaitTimers&) = delete;
  SpeakingPeerLobbyWaitTimers& operator=(const SpeakingPeerLobbyWaitTimers&) = delete;

  // The learner is in the queue.
  void searchStarted();
  // Cancelled, matched, full, timed out, the session ended or the page goes.
  void searchStopped();

  // For tests.
  bool searching() const { return searching_; }
  bool timeoutPending() const { return timeout_ != nullptr; }
  bool offerPending() const { return offer_ != nullptr; }
  bool offered() const { return offered_; }

 private:
  std::shared_ptr<SpeakingPeerCallClock> clock_;
  Hooks hooks_;
  std::unique_ptr<SpeakingPeerCallClock::Handle> timeout_, offer_;
  bool searching_ = false;
  bool offered_ = false;
};

}  // namespace sorvani::app::peer
