/*
 * Turns typed or linked input into one guest join and publishes the outcome as a single state.
 * Input passes through parseJoinInput, whose kind decides when a different active host room is
 * abandoned: before the join for a room id, after it for a code. Coroutines take a liveness token
 * before their first await and check it before touching members again. Success sets
 * shouldNavigateToCall together with sessionId, which lasts until clearNavigationIntent or the
 * next join.
 */
#include "app/features/speaking_peer/services/join_room.h"

#include <glib.h>

#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "app/features/speaking_peer/services/peer_services.h"

namespace sorvani::app::peer {

namespace {

class ServicesJoinPorts : public SpeakingPeerJoinPorts {
 public:
  explicit ServicesJoinPorts(std::shared_ptr<SpeakingPeerServices> s) : s_(std::move(s)) {}
  async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string roomId) override {
    co_await s_->sessions->abandonActiveHostSessionIfDifferentRoom(std::move(roomId));
  }
  async::Task<SpeakingPeerSession> joinSession(std::string roomId) override {
    co_return co_await s_->repo->joinSession(std::move(roomId));
  }
  async::Task<std::optional<ResumedRoom>> tryResumeActiveGuestSession(std::optional<std::string> preferred,
                                                                      TimePoint now) override {
    co_return co_await s_->sessions->tryResumeActiveGuestSession(std::move(preferred), now);
  }

 private:
  std::shared_ptr<SpeakingPeerServices> s_;
};

}  // namespace

std::shared_ptr<SpeakingPeerJoinPorts> servicesJoinPorts(std::shared_ptr<SpeakingPeerServices> services) {
  return std::make_shared<ServicesJoinPorts>(std::move(services));
}

SpeakingPeerJoinNotifier::SpeakingPeerJoinNotifier(std::shared_ptr<SpeakingPeerJoinPorts> ports,
                                                   std::shared_ptr<SpeakingPeerCallClock> clock)
    : ports_(std::move(ports)), clock_(std::move(clock)) {}

// Killing the token first makes suspended coroutines return at their next check instead of using
// freed members.
SpeakingPeerJoinNotifier::~SpeakingPeerJoinNotifier() {
  alive_.kill();
  listener_ = nullptr;
}

// An unchanged state is dropped, so the listener runs only on real changes. state_ is replaced
// before the call, so state() already gives the new value inside the listener.
void SpeakingPeerJoinNotifier::publish(const SpeakingPeerJoinState& next) {
  if (next == state_) return;
  auto previous = state_;
  state_ = next;
  if (listener_) listener_(previous, state_);
}

std::string SpeakingPeerJoinNotifier::normalizeJoinInput(const std::string& raw) { return parseJoinInput(raw).value; }

void SpeakingPeerJoinNotifier::updateRoomId(const std::string& value) {
  update([&](auto& s) {
    s.roomId = trimText(value);
    s.errorMessageKey.reset();
  });
}

async::Task<void> SpeakingPeerJoinNotifier::join(std::optional<std::string> roomId) {
  if (state_.isJoining) co_return;
  auto alive = alive_.token();
  using Kind = SpeakingPeerJoinInput::Kind;
  // An argument wins over the typed room id, even when it is empty.
  const auto input = parseJoinInput(roomId.value_or(state_.roomId));
  const std::string& value = input.value;
  if (input.kind == Kind::empty) {
    update([](auto& s) { s.errorMessageKey = "speakingPeerCodeRequired"; });
    co_return;
  }
  // Neither a room id nor a room code: refused before any request.
  if (input.kind == Kind::invalid) {
    update([](auto& s) { s.errorMessageKey = "speakingPeerInvalidCode"; });
    co_return;
  }
  // A code names its room only once the server has answered.
  if (input.kind == Kind::roomId) {
    co_await ports_->abandonActiveHostSessionIfDifferentRoom(value);
    if (!alive) co_return;
  }
  update([&](auto& s) {
    s.roomId = value;
    s.isJoining = true;
    s.shouldNavigateToCall = false;
    s.sessionId.reset();
    s.errorMessageKey.reset();
  });
  // An empty key means success in the steps below; the handlers fill it with the message to show.
  std::string key, sessionId;
  try {
    auto session = co_await ports_->joinSession(value);
    sessionId = session.sessionId;
  } catch (const SpeakingPeerException& e) {
    key = e.key;
  } catch (const std::exception&) {
    key = "errorGeneric";
  }
  if (!alive) co_return;
  // For a code, the id to compare with the stored host room is the one the server returned. A
  // failed join skips this, so the host room is kept.
  if (key.empty() && input.kind == Kind::code) {
    co_await ports_->abandonActiveHostSessionIfDifferentRoom(sessionId);
    if (!alive) co_return;
  }
  // Both outcomes clear isJoining, which lets the next join past the guard at the top.
  update([&](auto& s) {
    s.isJoining = false;
    if (key.empty()) {
      s.shouldNavigateToCall = true;
      s.sessionId = sessionId;
    } else {
      s.errorMessageKey = key;
    }
  });
}

async::Task<void> SpeakingPeerJoinNotifier::maybeAutoJoin(std::string roomId) {
  if (autoJoinAttempted_) co_return;
  auto alive = alive_.token();
  const std::string value = normalizeJoinInput(roomId);
  // Empty input does not use up the single attempt, so a later call with a real link can still
  // join.
  if (value.empty()) co_return;
  autoJoinAttempted_ = true;
  if (parseJoinInput(roomId).kind == SpeakingPeerJoinInput::Kind::roomId) {
    co_await ports_->abandonActiveHostSessionIfDifferentRoom(value);
    if (!alive) co_return;
  }
  update([&](auto& s) { s.roomId = value; });
  co_await join(value);
}

// Without a stored room the state stays untouched and the caller gets false. Otherwise the room
// opens through the same navigation flag as a join, with no join request made here.
async::Task<bool> SpeakingPeerJoinNotifier::tryResumeToCall(std::optional<std::string> preferredRoomId) {
  auto alive = alive_.token();
  auto resumed = co_await ports_->tryResumeActiveGuestSession(std::move(preferredRoomId), clock_->now());
  if (!alive || !resumed) co_return false;
  update([&](auto& s) {
    s.roomId = resumed->roomId;
    s.shouldNavigateToCall = true;
    s.sessionId = resumed->sessionId;
    s.errorMessageKey.reset();
  });
  co_return true;
}

void SpeakingPeerJoinNotifier::clearNavigationIntent() {
  update([](auto& s) { s.shouldNavigateToCall = false; });
}

}  // namespace sorvani::app::peer
