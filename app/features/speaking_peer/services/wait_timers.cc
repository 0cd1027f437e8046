/*
 * Runs the timers behind two waits, a host waiting for a guest and a learner searching for a
 * partner, and reports through hooks. The host timers are single use: once stopped, by the owner,
 * an expired room or a seen guest, they do not start again. The search timers can be started again
 * after each stop.
 */
#include "app/features/speaking_peer/services/wait_timers.h"

#include "app/models/logging/log.h"

namespace sorvani::app::peer {

// ---- host room ----

SpeakingPeerHostWaitTimers::SpeakingPeerHostWaitTimers(std::shared_ptr<SpeakingPeerCallClock> clock, Hooks hooks)
    : clock_(std::move(clock)), hooks_(std::move(hooks)) {}

SpeakingPeerHostWaitTimers::~SpeakingPeerHostWaitTimers() { stop(); }

void SpeakingPeerHostWaitTimers::stop() {
  stopped_ = true;
  // A poll on its way back finds its token dead and reports nothing.
  alive_.kill();
  poll_.reset();
  expiry_.reset();
  offer_.reset();
}

void SpeakingPeerHostWaitTimers::roomShown(std::string roomId, std::optional<TimePoint> expiresAt) {
  if (stopped_) return;
  roomId_ = std::move(roomId);
  expiresAt_ = expiresAt;
  checkExpiry();
  // The check above may have found the room expired and stopped everything; starting timers now
  // would undo that.
  if (stopped_) return;
  if (expiresAt_) expiry_ = clock_->every(kExpiryCheck, [this] { checkExpiry(); });
  offer_ = clock_->once(kVessaOffer, [this] {
    // The handle goes first: the page may stop everything from the hook.
    auto fired = std::move(offer_);
    if (!stopped_ && hooks_.offerVessa) hooks_.offerVessa();
  });
}

void SpeakingPeerHostWaitTimers::hostJoined() {
  // A repeated join keeps the running poll. roomShown must come first, because the poll asks with
  // the room id stored there.
  if (stopped_ || pollRunning()) return;
  // Each tick asks on its own: a slow answer does not hold the next tick back.
  poll_ = clock_->every(kGuestPoll, [this] { async::spawn(pollGuest(), "guest poll"); });
}

void SpeakingPeerHostWaitTimers::checkExpiry() {
  if (stopped_ || !expiresAt_) return;
  const auto now = clock_->now();
  if (!isRoomExpired(*expiresAt_, now)) {
    if (hooks_.warning) hooks_.warning(shouldShowExpiryWarning(*expiresAt_, now));
    return;
  }
  // Expiry is noticed only at a check: with 40 s left when shown, the checks at 0 and 30 s warn
  // and the one at 60 s reports the end.
  stop();
  if (hooks_.expired) hooks_.expired();
}

async::Task<void> SpeakingPeerHostWaitTimers::pollGuest() {
  if (stopped_) co_return;
  auto alive = alive_.token();
  ++polls_;
  try {
    auto status = co_await hooks_.roomStatus(roomId_);
    // Polls can overlap, so two answers may both show the guest. The first one stops the timers
    // and kills the token, and the second ends here.
    if (!alive || stopped_) co_return;
    if (status.hasGuest && status.status == SpeakingPeerSessionStatus::connected) {
      stop();
      if (hooks_.guestSeen) hooks_.guestSeen();
    }
  } catch (const std::exception&) {
    // The next tick asks again.
    log::ignored("speaking rooms", "asking whether the guest is in");
  }
}

// ---- partner search ----

SpeakingPeerLobbyWaitTimers::SpeakingPeerLobbyWaitTimers(std::shared_ptr<SpeakingPeerCallClock> clock, Hooks hooks)
    : clock_(std::move(clock)), hooks_(std::move(hooks)) {}

SpeakingPeerLobbyWaitTimers::~SpeakingPeerLobbyWaitTimers() { searchStopped(); }

void SpeakingPeerLobbyWaitTimers::searchStarted() {
  searching_ = true;
  timeout_ = clock_->once(kSearchTimeout, [this] {
    // Moving the handle out keeps it alive while searchStopped clears the members.
    auto fired = std::move(timeout_);
    searchStopped();
    if (hooks_.timedOut) hooks_.timedOut();
  });
  // offered_ outlasts a search: one stopped at 30 s leaves the next a full 45 s wait, but after an
  // offer later searches get only the time-out.
  if (offered_) return;
  offer_ = clock_->once(kVessaOffer, [this] {
    auto fired = std::move(offer_);
    if (!searching_ || offered_) return;
    offered_ = true;
    if (hooks_.offerVessa) hooks_.offerVessa();
  });
}

void SpeakingPeerLobbyWaitTimers::searchStopped() {
  searching_ = false;
  timeout_.reset();
  offer_.reset();
}

}  // namespace sorvani::app::peer
