/*
 * Runs the partner search and the join by code over one published state. startSearch gets a token
 * and a name, connects, watches the channel and only then queues; socket events or the wait timers
 * end the search from there. inQueue_ tracks a running queue entry, while joiningByRoomId_ shuts
 * out socket events and new searches during a join by code. A match and a join by code both end
 * with shouldNavigateToCall and matchedRoomId set. Coroutines check a liveness token after
 * waiting, before they use members again.
 */
#include "app/features/speaking_peer/services/lobby_search.h"

#include "app/models/logging/log.h"
#include "app/features/speaking_peer/services/peer_services.h"

namespace sorvani::app::peer {

namespace {

constexpr const char* kLobbyKey = "__lobby__";

class ServicesLobbyPorts : public SpeakingPeerLobbyPorts {
 public:
  explicit ServicesLobbyPorts(std::shared_ptr<SpeakingPeerServices> s) : s_(std::move(s)) {}
  async::Task<std::optional<std::string>> accessToken() override {
    // A missing token source counts as signed out: startSearch turns the empty result into
    // speakingPeerAuthRequired.
    if (!s_->token) co_return std::nullopt;
    co_return co_await s_->token();
  }
  std::optional<std::string> storedDisplayName() override { return s_->names->read(); }
  async::Task<std::string> identityName(std::string fallback) override {
    auto user = co_await s_->storedUser();
    co_return resolveSpeakingPeerLocalIdentity(user, s_->names->read(), fallback).displayName;
  }
  async::Task<void> connect(std::string token) override { co_await s_->socket->connect(std::move(token)); }
  async::Subscription watchLobby(std::function<void(const SpeakingPeerSocketEvent&)> fn) override {
    return s_->socket->watch(kLobbyKey, std::move(fn));
  }
  void findPartner(const std::string& displayName) override {
    // The name is checked before anything is sent, so a refused name never reaches the queue. The
    // thrown key becomes the error message in startSearch.
    if (auto problem = validateSpeakingPeerLobbyDisplayName(displayName)) throw SpeakingPeerLobbyKeyError(*problem);
    s_->socket->emitFindPartner(trimText(displayName));
  }
  void cancelSearch() override { s_->socket->emitCancelSearch(); }
  async::Task<void> saveHostToken(std::string token, std::string roomId) override {
    co_await s_->tokens->save(std::move(token), std::move(roomId));
  }
  void joinRoom(const std::string& roomId, const std::string& displayName,
                const std::optional<std::string>& hostToken) override {
    s_->socket->joinRoom(roomId, displayName, hostToken);
  }
  async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string roomId) override {
    co_await s_->sessions->abandonActiveHostSessionIfDifferentRoom(std::move(roomId));
  }
  async::Task<SpeakingPeerSession> joinSession(std::string roomId) override {
    co_return co_await s_->repo->joinSession(std::move(roomId));
  }

 private:
  std::shared_ptr<SpeakingPeerServices> s_;
};

}  // namespace

std::shared_ptr<SpeakingPeerLobbyPorts> servicesLobbyPorts(std::shared_ptr<SpeakingPeerServices> services) {
  return std::make_shared<ServicesLobbyPorts>(std::move(services));
}

// The hooks capture this without a liveness check, which relies on timers_ being owned here and
// stopped in the destructor. The offer looks at the state when it fires, so a search that has
// ended or already found its room gets none.
SpeakingPeerLobbyNotifier::SpeakingPeerLobbyNotifier(std::shared_ptr<SpeakingPeerLobbyPorts> ports,
                                                     std::shared_ptr<SpeakingPeerCallClock> clock)
    : ports_(std::move(ports)), clock_(std::move(clock)) {
  SpeakingPeerLobbyWaitTimers::Hooks hooks;
  hooks.timedOut = [this] { onSearchTimeout(); };
  hooks.offerVessa = [this] {
    if (onOfferVessa_ && state_.isSearching && !state_.shouldNavigateToCall) onOfferVessa_();
  };
  timers_ = std::make_unique<SpeakingPeerLobbyWaitTimers>(clock_, std::move(hooks));
}

// The token dies first so suspended coroutines stop at their next check, and the listener goes
// before any further work. Exceptions from the cancel are caught because one leaving a destructor
// would terminate the program.
SpeakingPeerLobbyNotifier::~SpeakingPeerLobbyNotifier() {
  alive_.kill();
  listener_ = nullptr;
  timers_->searchStopped();
  if (inQueue_ && !ended_) {
    try {
      ports_->cancelSearch();
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "leaving the partner search");
    }
  }
  unwatch();
}

// After sessionEnded nothing passes this point, so updates from coroutines still running are
// dropped here. An equal state is not announced either.
void SpeakingPeerLobbyNotifier::publish(const SpeakingPeerLobbyState& next) {
  if (ended_ || next == state_) return;
  auto previous = state_;
  state_ = next;
  if (listener_) listener_(previous, state_);
}

void SpeakingPeerLobbyNotifier::unwatch() { socketSubscription_.cancel(); }

// Returns a trimmed name that meets the search's rule, or throws the key of the rule it broke. It
// uses no members after its await, so it needs no liveness check of its own.
async::Task<std::string> SpeakingPeerLobbyNotifier::resolveDisplayName(std::string fallback) {
  // A stored name that breaks the search's rule is passed over for the account's.
  auto stored = ports_->storedDisplayName();
  if (stored && !trimText(*stored).empty() && !validateSpeakingPeerLobbyDisplayName(*stored))
    co_return trimText(*stored);
  auto name = co_await ports_->identityName(std::move(fallback));
  if (auto problem = validateSpeakingPeerLobbyDisplayName(name)) throw SpeakingPeerLobbyKeyError(*problem);
  co_return trimText(name);
}

async::Task<void> SpeakingPeerLobbyNotifier::startSearch(std::string fallbackDisplayLabel) {
  if (inQueue_ || joiningByRoomId_ || ended_) co_return;
  auto alive = alive_.token();
  // Results of an earlier search are wiped first, so an old match or error cannot show beside the
  // new search.
  update([](auto& s) {
    s.isSearching = true;
    s.errorMessageKey.reset();
    s.matchedRoomId.reset();
    s.partnerDisplayName.reset();
    s.matchedIsHost = false;
    s.shouldNavigateToCall = false;
  });
  std::optional<std::string> failureKey;
  try {
    auto token = co_await ports_->accessToken();
    if (!alive) co_return;
    if (!token || token->empty()) {
      failureKey = "speakingPeerAuthRequired";
    } else {
      auto name = co_await resolveDisplayName(std::move(fallbackDisplayLabel));
      if (!alive) co_return;
      // Kept for completePartnerFound, which joins the matched room under the same name.
      searchDisplayName_ = name;
      co_await ports_->connect(*token);
      if (!alive) co_return;
      // The old watch is dropped before the new one starts, so an event is not handled twice.
      // Watching comes before findPartner so that a quick answer from the server is not missed.
      unwatch();
      socketSubscription_ = ports_->watchLobby([this](const SpeakingPeerSocketEvent& e) { onSocketEvent(e); });
      ports_->findPartner(name);
      // Set only once findPartner has returned: if it throws, there is no queue entry to leave and
      // no timer to stop.
      inQueue_ = true;
      timers_->searchStarted();
    }
  } catch (const SpeakingPeerLobbyKeyError& e) {
    // This type derives from std::runtime_error, so it must be caught before std::exception or its
    // key would be lost to the general message.
    failureKey = e.key;
  } catch (const SpeakingPeerException& e) {
    failureKey = e.key;
  } catch (const std::exception&) {
    failureKey = "speakingPeerLobbyConnectionFailed";
  }
  if (!alive || !failureKey) co_return;
  update([&](auto& s) {
    s.isSearching = false;
    s.errorMessageKey = failureKey;
  });
}

void SpeakingPeerLobbyNotifier::onSocketEvent(const SpeakingPeerSocketEvent& e) {
  // A join by code has already left the queue, so late lobby events must not change its state.
  if (joiningByRoomId_ || ended_) return;
  using K = SpeakingPeerEventKind;
  switch (e.kind) {
    case K::lobbyWaiting:
      update([&](auto& s) {
        s.isSearching = true;
        // An event without a position keeps the last known one.
        if (e.queuePosition) s.queuePosition = e.queuePosition;
      });
      break;
    case K::lobbyAlreadySearching: update([](auto& s) { s.isSearching = true; }); break;
    case K::lobbyFull:
      // The server took no entry, so the local queue mark and timers are cleared without sending a
      // cancel.
      inQueue_ = false;
      timers_->searchStopped();
      update([](auto& s) {
        s.isSearching = false;
        s.errorMessageKey = "speakingPeerLobbyFull";
      });
      break;
    case K::lobbySearchCancelled:
      inQueue_ = false;
      timers_->searchStopped();
      update([](auto& s) {
        s.isSearching = false;
        s.matchedRoomId.reset();
        s.partnerDisplayName.reset();
        s.matchedIsHost = false;
      });
      break;
    case K::lobbyPartnerFound:
      // Any non-empty id is the server's to choose; it travels in its own encoded path segment.
      if (roomIdAsSent(e.roomId).empty()) break;
      // The queue mark and timers are cleared before the coroutine starts, so the timeout cannot
      // report an expired search while the match is being completed.
      inQueue_ = false;
      timers_->searchStopped();
      async::spawn(completePartnerFound(roomIdAsSent(e.roomId), e.partnerDisplayName, e.hostToken), "partner found");
      break;
    default: break;
  }
}

// Takes its arguments by value because it may outlive the socket event they came from.
async::Task<void> SpeakingPeerLobbyNotifier::completePartnerFound(std::string roomId,
                                                                  std::optional<std::string> partner,
                                                                  std::optional<std::string> hostToken) {
  auto alive = alive_.token();
  std::optional<std::string> token;
  // A blank token counts as none: "  " makes this side the guest, while " abc " is kept as "abc"
  // and makes it the host.
  if (hostToken && !trimText(*hostToken).empty()) token = trimText(*hostToken);
  // The side with the host token hosts: its token is kept like a created room's.
  if (token) co_await ports_->saveHostToken(*token, roomId);
  if (!alive) co_return;
  if (!trimText(searchDisplayName_).empty()) {
    try {
      ports_->joinRoom(roomId, trimText(searchDisplayName_), token);
    } catch (const std::exception&) {
      // The call joins the room again when it starts.
      log::swallowed("speaking rooms", "joining the matched room");
    }
  }
  // The search is over, so the watch ends before the page is told to open the call.
  unwatch();
  update([&](auto& s) {
    s.isSearching = false;
    s.shouldNavigateToCall = true;
    s.matchedRoomId = roomId;
    s.partnerDisplayName = partner;
    s.matchedIsHost = token.has_value();
  });
}

void SpeakingPeerLobbyNotifier::onSearchTimeout() {
  // A timeout that arrives after the queue was left changes nothing.
  if (!inQueue_ || ended_) return;
  inQueue_ = false;
  leaveQueueBestEffort();
  update([](auto& s) {
    s.isSearching = false;
    s.matchedRoomId.reset();
    s.partnerDisplayName.reset();
    s.matchedIsHost = false;
    s.errorMessageKey = "speakingPeerLobbySearchExpired";
  });
}

// Shared way out of the queue for timeout, cancel and join by code. A failed cancel is only
// logged, so the local side is always left: timers stopped, watch ended, queue mark cleared. With
// the watch gone, the server's reply is not handled here, so callers publish the resulting state
// themselves.
void SpeakingPeerLobbyNotifier::leaveQueueBestEffort() {
  timers_->searchStopped();
  try {
    ports_->cancelSearch();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "leaving the partner search");
  }
  unwatch();
  inQueue_ = false;
}

async::Task<void> SpeakingPeerLobbyNotifier::cancelSearch() {
  if (ended_) co_return;
  inQueue_ = false;
  // Also lifts the block that a join by code put on socket events and new searches.
  joiningByRoomId_ = false;
  leaveQueueBestEffort();
  update([](auto& s) {
    s.isSearching = false;
    s.shouldNavigateToCall = false;
    s.matchedRoomId.reset();
    s.partnerDisplayName.reset();
    s.matchedIsHost = false;
  });
  co_return;
}

// Empty or malformed input only sets an error and leaves a running search alone. Valid input gives
// up the search, even if the join then fails.
async::Task<void> SpeakingPeerLobbyNotifier::joinWithCode(std::string input) {
  if (joiningByRoomId_ || ended_) co_return;
  auto alive = alive_.token();
  using Kind = SpeakingPeerJoinInput::Kind;
  const auto parsed = parseJoinInput(input);
  const std::string id = parsed.value;
  if (parsed.kind == Kind::empty) {
    update([](auto& s) { s.errorMessageKey = "speakingPeerCodeRequired"; });
    co_return;
  }
  if (parsed.kind == Kind::invalid) {
    update([](auto& s) { s.errorMessageKey = "speakingPeerInvalidCode"; });
    co_return;
  }
  // Set before the first await, so a second call returns at once while this one is waiting.
  joiningByRoomId_ = true;
  update([](auto& s) {
    s.errorMessageKey.reset();
    s.shouldNavigateToCall = false;
  });
  std::optional<std::string> failureKey;
  std::string joined;
  try {
    // Leaving the queue comes first, so the server is asked to stop matching before this learner
    // enters another room.
    leaveQueueBestEffort();
    // A code names its room only once the server has answered.
    if (parsed.kind == Kind::roomId) co_await ports_->abandonActiveHostSessionIfDifferentRoom(id);
    if (!alive) co_return;
    auto session = co_await ports_->joinSession(id);
    joined = session.sessionId;
    // The liveness check guards ports_, which is a member and may be gone after the wait.
    if (parsed.kind == Kind::code && alive) co_await ports_->abandonActiveHostSessionIfDifferentRoom(joined);
  } catch (const SpeakingPeerException& e) {
    failureKey = e.key;
  } catch (const std::exception&) {
    failureKey = "speakingPeerInvalidCode";
  }
  if (!alive) co_return;
  if (failureKey) {
    update([&](auto& s) {
      s.isSearching = false;
      s.errorMessageKey = failureKey;
    });
    // Cleared only on failure, so the learner can try another code or search again. After success
    // it stays set until cancelSearch, which keeps later lobby events away from the joined room.
    joiningByRoomId_ = false;
    co_return;
  }
  update([&](auto& s) {
    s.isSearching = false;
    s.shouldNavigateToCall = true;
    s.matchedRoomId = joined;
    s.matchedIsHost = false;
  });
}

// Forgets the match along with the request to navigate, but leaves isSearching and any error as
// they are.
void SpeakingPeerLobbyNotifier::clearNavigationIntent() {
  update([](auto& s) {
    s.shouldNavigateToCall = false;
    s.matchedRoomId.reset();
    s.partnerDisplayName.reset();
    s.matchedIsHost = false;
  });
}

// Sends no cancel to the server, and with inQueue_ cleared the destructor sends none either. The
// listener is not told, since ended_ blocks publishing.
void SpeakingPeerLobbyNotifier::sessionEnded() {
  ended_ = true;
  inQueue_ = false;
  timers_->searchStopped();
  unwatch();
}

}  // namespace sorvani::app::peer
