/*
 * Turns a room's end time into whole seconds left and reports changes to a listener. The clock's
 * tick and a new end time both go through refresh, which compares a fresh value with the stored
 * one.
 */
#include "app/features/speaking_peer/services/session_countdown.h"

#include "app/foundation/utils/time_format.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"

namespace sorvani::app::peer {

SpeakingPeerSessionCountdown::SpeakingPeerSessionCountdown(std::shared_ptr<SpeakingPeerCallClock> clock,
                                                           std::optional<TimePoint> expiresAt, Listener listener)
    : clock_(std::move(clock)), expiresAt_(expiresAt), listener_(std::move(listener)) {
  // The listener is not told this first value; the owner reads it from seconds() or text().
  seconds_ = compute();
  // It keeps ticking at zero: the label then stays at "00 s" until the call ends the room.
  ticker_ = clock_->every(kTick, [this] { refresh(); });
}

long long SpeakingPeerSessionCountdown::compute() const {
  if (!expiresAt_) return kUnknownEndSeconds;
  return remainingSeconds(*expiresAt_, clock_->now());
}

void SpeakingPeerSessionCountdown::refresh() {
  const long long next = compute();
  // With no known end each tick computes 600 again, so the listener stays quiet.
  if (next == seconds_) return;
  seconds_ = next;
  if (listener_) listener_(seconds_);
}

void SpeakingPeerSessionCountdown::setExpiresAt(std::optional<TimePoint> expiresAt) {
  if (expiresAt == expiresAt_) return;
  expiresAt_ = expiresAt;
  refresh();
}

std::string SpeakingPeerSessionCountdown::text() const { return formatTimerDisplay(seconds_); }

}  // namespace sorvani::app::peer
