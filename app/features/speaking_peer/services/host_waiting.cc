/*
 * Resumes or creates the host's room, joins it on the channel and waits until a guest appears or
 * the room ends. resumeOrCreateSession hands the room to applyHostSession, which publishes it,
 * starts the timers, attaches the watch and then joins. Channel events and timer hooks meet in
 * markGuestJoined and endRoom, where shouldNavigateToCall and roomOver_ let the first report
 * decide. Coroutines that touch the notifier after a co_await check a token of alive_ first,
 * because it may have been destroyed meanwhile.
 */
#include "app/features/speaking_peer/services/host_waiting.h"

#include "app/network/config/environment.h"
#include "app/models/logging/log.h"
#include "app/features/speaking_peer/services/peer_services.h"

namespace sorvani::app::peer {

namespace {

// Forwards each port to the shared services and holds them by shared_ptr, so they last as long as
// the ports do.
class ServicesHostRoomPorts : public SpeakingPeerHostRoomPorts {
 public:
  explicit ServicesHostRoomPorts(std::shared_ptr<SpeakingPeerServices> s) : s_(std::move(s)) {}
  async::Task<std::optional<ResumedRoom>> tryResumeActiveHostSession(TimePoint now) override {
    co_return co_await s_->sessions->tryResumeActiveHostSession(now);
  }
  async::Task<SpeakingPeerSession> createSession() override { co_return co_await s_->repo->createSession(); }
  async::Task<SpeakingPeerRoomStatus> roomStatus(std::string roomId) override {
    co_return co_await s_->repo->getRoomStatus(std::move(roomId));
  }
  async::Task<void> leaveSession(std::string roomId) override { co_await s_->repo->leaveSession(std::move(roomId)); }
  void leaveRoom() override {
    if (!s_->socket->disposed()) s_->socket->leaveRoom();
  }
  async::Subscription watchRoom(const std::string& roomId,
                                std::function<void(const SpeakingPeerSocketEvent&)> fn) override {
    return s_->socket->watch(roomId, std::move(fn));
  }
  async::Task<std::optional<std::string>> accessToken() override {
    // Without a token source the result is empty, which connectAndJoinAsHost turns into false and
    // its callers into "speakingPeerAuthRequired".
    if (!s_->token) co_return std::nullopt;
    co_return co_await s_->token();
  }
  async::Task<std::string> displayName(std::string fallback) override {
    auto user = co_await s_->storedUser();
    co_return resolveSpeakingPeerLocalIdentity(user, s_->names->read(), fallback).displayName;
  }
  async::Task<void> joinAsHost(std::string displayName, std::string roomId, std::string token) override {
    co_await s_->host->connectAndJoinAsHost(std::move(displayName), std::move(roomId), std::move(token));
  }
  std::string inviteLink(const std::string& roomId) override {
    return buildInviteLink(Environment::webAppUrl(), roomId);
  }

 private:
  std::shared_ptr<SpeakingPeerServices> s_;
};

// Rethrows the stored exception to pick by type: a SpeakingPeerException brings its own key,
// anything else becomes "errorGeneric".
std::string failureKey(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SpeakingPeerException& e) {
    return e.key;
  } catch (...) {
    return "errorGeneric";
  }
}

}  // namespace

std::shared_ptr<SpeakingPeerHostRoomPorts> servicesHostRoomPorts(std::shared_ptr<SpeakingPeerServices> services) {
  return std::make_shared<ServicesHostRoomPorts>(std::move(services));
}

SpeakingPeerHostWaitingNotifier::SpeakingPeerHostWaitingNotifier(std::shared_ptr<SpeakingPeerHostRoomPorts> ports,
                                                                 std::shared_ptr<SpeakingPeerCallClock> clock)
    : ports_(std::move(ports)), clock_(std::move(clock)) {}

SpeakingPeerHostWaitingNotifier::~SpeakingPeerHostWaitingNotifier() {
  // Killed first, so that a coroutine resuming later finds its token false and leaves the members
  // alone. The timers go too, because their hooks hold this.
  alive_.kill();
  listener_ = nullptr;
  timers_.reset();
  detachSocket();
}

void SpeakingPeerHostWaitingNotifier::publish(const SpeakingPeerHostWaitingState& next) {
  // Once ended_ is set no change gets through, and an update that alters nothing does not wake the
  // listener.
  if (ended_ || next == state_) return;
  auto previous = state_;
  state_ = next;
  if (listener_) listener_(previous, state_);
}

async::Task<void> SpeakingPeerHostWaitingNotifier::resumeOrCreateSession(std::string fallbackDisplayLabel) {
  // A room already in the state is kept; asking again neither resumes nor creates another.
  if (state_.sessionId || ended_) co_return;
  auto alive = alive_.token();
  fallbackDisplayLabel_ = std::move(fallbackDisplayLabel);
  update([](auto& s) {
    s.isCreating = true;
    s.errorMessageKey.reset();
  });
  // Carried out of the catch so that failures from resuming, creating and joining share one
  // ending, which runs only if the notifier is still alive.
  std::exception_ptr failure;
  try {
    auto resumed = co_await ports_->tryResumeActiveHostSession(clock_->now());
    if (!alive) co_return;
    if (resumed) {
      // A resumed room shows its roomId as the code, a new one the code it was created with.
      co_await applyHostSession(resumed->sessionId, resumed->roomId, resumed->expiresAt, resumed->hasGuest);
    } else {
      auto created = co_await ports_->createSession();
      if (!alive) co_return;
      co_await applyHostSession(created.sessionId, created.code, created.expiresAt, false);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive || !failure) co_return;
  auto key = failureKey(failure);
  update([&](auto& s) {
    s.isCreating = false;
    s.errorMessageKey = key;
  });
}

async::Task<void> SpeakingPeerHostWaitingNotifier::applyHostSession(std::string sessionId, std::string code,
                                                                    std::optional<TimePoint> expiresAt,
                                                                    bool guestAlreadyJoined) {
  auto alive = alive_.token();
  // The room must be in the state before the timers start: if it is already over,
  // leaveWaitingSession needs sessionId to know what to leave. With a guest already there, this
  // same update raises the way to the call.
  update([&](auto& s) {
    s.isCreating = false;
    s.sessionId = sessionId;
    s.sessionCode = code;
    s.inviteLink = ports_->inviteLink(sessionId);
    s.shouldNavigateToCall = guestAlreadyJoined;
    s.expiresAt = expiresAt;
    s.showVessaPrompt = false;
    s.vessaPromptDismissed = false;
  });
  // The guest poll, the expiry check and the offer run on the waiting clocks; the poll
  // starts once the host is in the room on the channel.
  SpeakingPeerHostWaitTimers::Hooks hooks;
  hooks.roomStatus = [ports = ports_](std::string room) { return ports->roomStatus(std::move(room)); };
  // The poll knows only that someone came, so no id or name is passed and the stored ones stay as
  // they are.
  hooks.guestSeen = [this] { markGuestJoined(std::nullopt, std::nullopt); };
  hooks.expired = [this] { endRoom("speakingPeerSessionExpired"); };
  hooks.offerVessa = [this] {
    if (state_.vessaPromptDismissed || state_.shouldNavigateToCall) return;
    update([](auto& s) { s.showVessaPrompt = true; });
  };
  hooks.warning = [this](bool warn) {
    if (warn != state_.showExpiryWarning) update([&](auto& s) { s.showExpiryWarning = warn; });
  };
  // Assigned before roomShown, because that call can end the room at once and the ending stops the
  // timers through this member.
  timers_ = std::make_unique<SpeakingPeerHostWaitTimers>(clock_, std::move(hooks));
  timers_->roomShown(sessionId, expiresAt);
  // A room whose time is already up ends here.
  if (roomOver_ || guestAlreadyJoined) timers_->stop();
  if (roomOver_) co_return;
  // The watch comes before the join so that events arriving during the join are seen.
  attachSocket(sessionId);
  bool joined = co_await connectAndJoinAsHost(sessionId);
  // An event may have ended the room while the join was under way; its own message must not be
  // replaced by the sign-in one.
  if (!alive || roomOver_) co_return;
  if (!joined) {
    update([](auto& s) { s.errorMessageKey = "speakingPeerAuthRequired"; });
    co_return;
  }
  // The guest may also have been reported during the join, and then polling has nothing left to
  // find.
  if (!guestAlreadyJoined && !state_.shouldNavigateToCall) timers_->hostJoined();
}

// False means a missing or empty token, a blank name or a destroyed notifier, which callers tell
// apart by checking their own token first. A failing join throws instead.
async::Task<bool> SpeakingPeerHostWaitingNotifier::connectAndJoinAsHost(std::string roomId) {
  auto alive = alive_.token();
  auto token = co_await ports_->accessToken();
  if (!alive || !token || token->empty()) co_return false;
  auto name = co_await ports_->displayName(fallbackDisplayLabel_);
  if (!alive || trimText(name).empty()) co_return false;
  co_await ports_->joinAsHost(name, roomId, *token);
  co_return true;
}

void SpeakingPeerHostWaitingNotifier::attachSocket(const std::string& roomId) {
  // Attaching the same room again keeps the running subscription; another room replaces it.
  if (watchedRoomId_ == roomId) return;
  detachSocket();
  watchedRoomId_ = roomId;
  socketSubscription_ = ports_->watchRoom(roomId, [this](const SpeakingPeerSocketEvent& e) { onSocketEvent(e); });
}

void SpeakingPeerHostWaitingNotifier::detachSocket() {
  socketSubscription_.cancel();
  watchedRoomId_.reset();
}

void SpeakingPeerHostWaitingNotifier::onSocketEvent(const SpeakingPeerSocketEvent& e) {
  if (ended_ || roomOver_) return;
  if (watchedRoomId_ && !e.concernsRoom(*watchedRoomId_)) return;
  using K = SpeakingPeerEventKind;
  switch (e.kind) {
    case K::participantJoined:
      // Empty fields become nullopt, so that markGuestJoined does not store blanks.
      markGuestJoined(e.participantId.empty() ? std::nullopt : std::optional(e.participantId),
                      e.displayName.empty() ? std::nullopt : std::optional(e.displayName));
      break;
    case K::roomNotFound: endRoom("speakingPeerRoomNotFound"); break;
    case K::serverShuttingDown: endRoom("speakingPeerServerShuttingDown"); break;
    case K::alreadyInRoom:
      update([](auto& s) { s.infoMessageKey = "speakingPeerAlreadyInRoom"; });
      // Without a label from resumeOrCreateSession only the message appears. Repeated events do
      // not stack up, since reconnectHostSocket returns while one attempt is running.
      if (!fallbackDisplayLabel_.empty()) async::spawn(reconnectHostSocket(), "host rejoin");
      break;
    case K::signalingError:
      // The message is shown but the room stays open, unlike the two endings above.
      if (!e.key.empty()) update([&](auto& s) { s.errorMessageKey = e.key; });
      break;
    default: break;
  }
}

void SpeakingPeerHostWaitingNotifier::markGuestJoined(std::optional<std::string> participantId,
                                                      std::optional<std::string> displayName) {
  // The channel's report and the poll may both see the guest: the first one wins.
  if (state_.shouldNavigateToCall) return;
  // Stops the poll, the expiry check and the offer together, so the room cannot expire here while
  // the host moves to the call.
  if (timers_) timers_->stop();
  update([&](auto& s) {
    s.shouldNavigateToCall = true;
    if (participantId) s.joinedParticipantId = participantId;
    if (displayName) s.joinedParticipantDisplayName = displayName;
    s.showVessaPrompt = false;
  });
}

void SpeakingPeerHostWaitingNotifier::endRoom(std::string key) {
  if (roomOver_) return;
  // Set before the leaving starts, so a second reason is dropped: if expiry comes first and
  // roomNotFound follows, the key stays "speakingPeerSessionExpired".
  roomOver_ = true;
  async::spawn(leaveEndedRoom(std::move(key)), "host room ended");
}

async::Task<void> SpeakingPeerHostWaitingNotifier::leaveEndedRoom(std::string key) {
  auto alive = alive_.token();
  co_await leaveWaitingSession();
  if (!alive) co_return;
  // The room's fields are cleared only after leaving, which reads sessionId from the state.
  update([&](auto& s) {
    s.errorMessageKey = key;
    s.shouldNavigateToEntry = true;
    s.sessionId.reset();
    s.sessionCode.reset();
    s.inviteLink.reset();
  });
}

async::Task<void> SpeakingPeerHostWaitingNotifier::leaveWaitingSession() {
  if (!state_.sessionId) co_return;
  // Copied, because the state may change while the leave is awaited. Each of the two leaves
  // catches its own failure, so trouble on the channel does not keep the repository from being
  // told.
  std::string room = *state_.sessionId;
  if (timers_) timers_->stop();
  detachSocket();
  try {
    ports_->leaveRoom();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "leaving the host room on the channel");
  }
  try {
    co_await ports_->leaveSession(room);
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "forgetting the host room");
  }
}

async::Task<void> SpeakingPeerHostWaitingNotifier::reconnectHostSocket() {
  // isRefreshingConnection admits one attempt at a time, and without a room there is nothing to
  // join.
  if (!state_.sessionId || state_.isRefreshingConnection) co_return;
  auto alive = alive_.token();
  std::string room = *state_.sessionId;
  update([](auto& s) {
    s.isRefreshingConnection = true;
    s.errorMessageKey.reset();
  });
  try {
    ports_->leaveRoom();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "leaving the room before joining again");
  }
  // The outcome is kept in flags so that the state is touched only after the alive check.
  bool joined = false, failed = false;
  try {
    joined = co_await connectAndJoinAsHost(room);
  } catch (const std::exception&) {
    failed = true;
  }
  if (!alive) co_return;
  // A throwing join gives "errorGeneric", a missing token "speakingPeerAuthRequired", and success
  // leaves the error cleared above. The refreshing flag falls in all three cases, or later
  // attempts would be turned away.
  update([&](auto& s) {
    if (failed) s.errorMessageKey = "errorGeneric";
    else if (!joined) s.errorMessageKey = "speakingPeerAuthRequired";
    s.isRefreshingConnection = false;
  });
}

void SpeakingPeerHostWaitingNotifier::notifyInviteLinkCopied() {
  update([](auto& s) { s.successMessageKey = "speakingPeerInviteLinkCopied"; });
}

void SpeakingPeerHostWaitingNotifier::dismissVessaPrompt() {
  update([](auto& s) {
    s.showVessaPrompt = false;
    // Keeps the offer hook from showing the prompt again until applyHostSession resets it for
    // another room.
    s.vessaPromptDismissed = true;
  });
}

void SpeakingPeerHostWaitingNotifier::clearNavigationIntent() {
  update([](auto& s) {
    // Lowering this also reopens markGuestJoined, so a later join event can raise the intent
    // again.
    s.shouldNavigateToCall = false;
    s.shouldNavigateToEntry = false;
  });
}

void SpeakingPeerHostWaitingNotifier::clearTransientMessages() {
  update([](auto& s) {
    s.errorMessageKey.reset();
    s.successMessageKey.reset();
    s.infoMessageKey.reset();
  });
}

void SpeakingPeerHostWaitingNotifier::sessionEnded() {
  // Set first, so that coroutines still in flight publish nothing more. The room itself is not
  // left here.
  ended_ = true;
  if (timers_) timers_->stop();
  detachSocket();
}

}  // namespace sorvani::app::peer
