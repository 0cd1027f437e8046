#pragma once
// How much of a room's lifetime is left, refreshed every second on the given clock. Without a
// known end it stands at ten minutes. It only tells; ending the room is the call's work.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/speaking_peer/services/call_state.h"

namespace sorvani::app::peer {

class SpeakingPeerSessionCountdown {
 public:
  static constexpr std::chrono::seconds kTick{1};
  static constexpr long long kUnknownEndSeconds = 600;
  // Called with the new whole seconds whenever they differ from the ones shown.
  using Listener = std::function<void(long long seconds)>;

  SpeakingPeerSessionCountdown(std::shared_ptr<SpeakingPeerCallClock> clock, std::optional<TimePoint> expiresAt,
                               Listener listener = {});
  SpeakingPeerSessionCountdown(const SpeakingPeerSessionCountdown&) = delete;
  SpeakingPeerSessionCountdown& operator=(const SpeakingPeerSessionCountdown&) = delete;

  // Another end: shown at once, without waiting for the next tick.
  void setExpiresAt(std::optional<TimePoint> expiresAt);
  long long seconds() const { return seconds_; }
  // "NN s" under a minute, "MM:SS" from one on.
  std::string text() const;

 private:
  long long compute() const;
  void refresh();

  std::shared_ptr<SpeakingPeerCallClock> clock_;
  std::optional<TimePoint> expiresAt_;
  Listener listener_;
  long long seconds_ = kUnknownEndSeconds;
  std::unique_ptr<SpeakingPeerCallClock::Handle> ticker_;
};

}  // namespace sorvani::app::peer
