/*
 * Runs one speaking call as a state holder that a view listens to. The view calls configure, which
 * watches the room, reads the own name, joins as host when that is the role and then starts the
 * media. Socket events, remote streams and timers then change one state, which publish hands to
 * the listener as a previous and a current copy. Coroutines take a liveness token before their
 * waits and check it afterwards, because the holder may be gone by then. Services and time are
 * reached through ports and a clock, for which the real versions stand at the top.
 */
#include "app/features/speaking_peer/services/call_state.h"

#include "app/models/logging/log.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/async/timer.h"

namespace sorvani::app::peer {

namespace {

// Hands out timers as owned handles: the notifier stops one by resetting its pointer, so whoever
// drops a handle also drops the timer inside it.
class MainLoopClock : public SpeakingPeerCallClock {
  struct TimerHandle : Handle {
    async::Timer timer;
  };

 public:
  // Wall-clock time, because the room's expiry is a point on the same clock. The gap between host
  // joins is measured with it too.
  TimePoint now() override { return std::chrono::system_clock::now(); }
  std::unique_ptr<Handle> every(std::chrono::milliseconds period, std::function<void()> fn) override {
    auto h = std::make_unique<TimerHandle>();
    h->timer.periodic(period, std::move(fn));
    return h;
  }
  std::unique_ptr<Handle> once(std::chrono::milliseconds after, std::function<void()> fn) override {
    auto h = std::make_unique<TimerHandle>();
    h->timer.once(after, std::move(fn));
    return h;
  }
};

// Maps the call's ports onto the shared services. Holding them by shared pointer keeps them alive
// as long as the ports.
class ServicesPorts : public SpeakingPeerCallPorts {
 public:
  explicit ServicesPorts(std::shared_ptr<SpeakingPeerServices> s) : s_(std::move(s)) {}
  async::Subscription watchRoom(const std::string& roomId,
                                std::function<void(const SpeakingPeerSocketEvent&)> fn) override {
    return s_->socket->watch(roomId, std::move(fn));
  }
  async::Task<SpeakingPeerDisplayIdentity> localIdentity(std::string fallbackName) override {
    auto user = co_await s_->storedUser();
    co_return resolveSpeakingPeerLocalIdentity(user, s_->names->read(), fallbackName);
  }
  async::Task<std::optional<std::string>> accessToken() override {
    // Without a token source the answer is empty, which connectAndJoinAsHost treats like a missing
    // sign-in: it returns false and tries no join.
    if (!s_->token) co_return std::nullopt;
    co_return co_await s_->token();
  }
  async::Task<void> joinAsHost(std::string displayName, std::string roomId, std::string token) override {
    co_await s_->host->connectAndJoinAsHost(std::move(displayName), std::move(roomId), std::move(token));
  }
  async::Task<void> startMedia(bool audio, std::string displayName, SpeakingPeerSignalingRole role, std::string roomId,
                               bool useFrontCamera, bool video) override {
    co_await s_->media->startCall(audio, std::move(displayName), role, std::move(roomId), useFrontCamera, video);
  }
  void stopMedia() override { s_->media->stopCall(); }
  bool hasLocalStream() override { return s_->webrtc->localStream().has_value(); }
  std::optional<PeerMediaStream> remoteStream() override {
    // The poll asks every 400 ms: the next answer knows whether the partner's video still comes.
    async::spawn(s_->webrtc->sampleRemoteVideo(), "partner video sample");
    return s_->webrtc->remoteStream();
  }
  async::Subscription onRemoteStream(std::function<void(const PeerMediaStream&)> fn) override {
    return s_->webrtc->onRemoteStream().listen(std::move(fn));
  }
  async::Task<SpeakingPeerRoomStatus> roomStatus(std::string roomId) override {
    co_return co_await s_->repo->getRoomStatus(std::move(roomId));
  }
  void leaveRoom() override {
    // The socket may already be disposed when a call is left, and then there is no connection to
    // send the leave over.
    if (!s_->socket->disposed()) s_->socket->leaveRoom();
  }
  async::Task<void> forgetRoom(std::string roomId, bool guest) override {
    co_await s_->repo->leaveSession(roomId);
    if (guest) co_await s_->repo->clearPersistedActiveGuestSession();
  }
  async::Task<void> forgetGuestRoom() override { co_await s_->repo->clearPersistedActiveGuestSession(); }
  void shuffleTopic(std::string roomId) override {
    // The notifier lets only a host come this far, so the signaling role is set to host before the
    // request goes out.
    s_->signaling->role = SpeakingPeerSignalingRole::host;
    s_->signaling->shuffleTopic(roomId);
  }
  void setAudioEnabled(bool on) override {
    async::spawn(
        quietly(
            s_, [on](SpeakingRoomWebRtcClient& w) { return w.setAudioEnabled(on); }, "switching the microphone"),
        "microphone");
  }
  void setVideoEnabled(bool on) override {
    async::spawn(quietly(
                     s_, [on](SpeakingRoomWebRtcClient& w) { return w.setVideoEnabled(on); }, "switching the camera"),
                 "camera");
  }
  void switchCamera() override {
    async::spawn(quietly(
                     s_, [](SpeakingRoomWebRtcClient& w) { return w.switchCamera(); }, "switching to the other camera"),
                 "switch camera");
  }
  // Unlike the other media switches this one is awaited and lets failures through:
  // applySpeakerphoneTarget needs the answer to put the button back.
  async::Task<bool> setSpeakerphoneEnabled(bool on) override {
    co_return co_await s_->webrtc->setSpeakerphoneEnabled(on);
  }

 private:
  // A media switch the call does not wait for: a failure is logged, the call goes on.
  template <typename Call>
  static async::Task<void> quietly(std::shared_ptr<SpeakingPeerServices> s, Call call, const char* what) {
    try {
      // The services and the callable are by-value parameters, so they live in the coroutine's
      // frame until the switch has answered, even if the ports object is gone by then.
      co_await call(*s->webrtc);
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", what);
    }
  }

  std::shared_ptr<SpeakingPeerServices> s_;
};

}  // namespace

std::shared_ptr<SpeakingPeerCallClock> mainLoopSpeakingPeerCallClock() { return std::make_shared<MainLoopClock>(); }

std::shared_ptr<SpeakingPeerCallPorts> servicesCallPorts(std::shared_ptr<SpeakingPeerServices> services) {
  return std::make_shared<ServicesPorts>(std::move(services));
}

SpeakingPeerCallNotifier::SpeakingPeerCallNotifier(std::shared_ptr<SpeakingPeerCallPorts> ports,
                                                   std::shared_ptr<SpeakingPeerCallClock> clock)
    : ports_(std::move(ports)), clock_(std::move(clock)) {}

SpeakingPeerCallNotifier::~SpeakingPeerCallNotifier() {
  // Killing the token comes first: waits that resume and callbacks that fire from here on see it
  // dead and leave the members alone. Clearing the listener keeps the teardown below from reaching
  // the view.
  alive_.kill();
  listener_ = nullptr;
  expiryTimer_.reset();
  pollTimer_.reset();
  rejoinTimer_.reset();
  remoteStreamSubscription_.cancel();
  // Leaving the page ends the media; the room stays for a return, so no "leave-room".
  if (!stopped_) ports_->stopMedia();
  detachSocket();
}

void SpeakingPeerCallNotifier::spawn(async::Task<void> task, const char* what) { async::spawn(std::move(task), what); }

void SpeakingPeerCallNotifier::publish(const SpeakingPeerCallState& next) {
  // An update that changes nothing stays silent. The remote media poll depends on this kind of
  // quiet, as it runs many times with the same result.
  if (next == state_) return;
  auto previous = state_;
  state_ = next;
  // Copies: the listener may publish again.
  auto current = state_;
  if (listener_) listener_(previous, current);
}

// Puts the partner's media back to the start for a new or returning partner. With the revision at
// 0, the next sync that finds a stream with tracks raises it to 1, which tells the view to attach
// again.
void SpeakingPeerCallNotifier::resetRemoteMedia(SpeakingPeerCallState& s) const {
  s.isRemoteStreamReady = false;
  s.remoteMediaRevision = 0;
  s.remoteVideoTrackCount = 0;
  s.remoteAudioTrackCount = 0;
  s.isRemoteVideoEnabled = true;
  s.isRemoteMicEnabled = true;
}

async::Task<void> SpeakingPeerCallNotifier::configure(std::string fallbackDisplayName,
                                                      std::optional<std::string> partnerNameKey,
                                                      SpeakingPeerSignalingRole role,
                                                      std::optional<std::string> roomIdOrCode,
                                                      std::optional<std::string> sessionId) {
  auto alive = alive_.token();
  if (stopped_) co_return;
  // An id of only spaces, such as "  ", counts as no session. The call then loads the own name and
  // stops: no watch, no join, no media.
  if (sessionId && trimText(*sessionId).empty()) sessionId.reset();
  update([&](SpeakingPeerCallState& s) {
    s.isLoadingIdentity = true;
    s.partnerDisplayNameKey = partnerNameKey.value_or("speakingPeerMockParticipantName");
    s.sessionCode = roomIdOrCode;
    s.sessionId = sessionId;
    s.isLoadingMedia = sessionId.has_value();
  });
  // The role is stored before the first wait, since restartCallMedia does nothing without it and
  // room events can arrive while the name is still loading.
  role_ = role;
  fallbackDisplayName_ = fallbackDisplayName;
  initialTopicRequested_ = false;
  // Watching begins before the identity is read, so a room event that comes during that wait is
  // not missed.
  if (sessionId) attachSocket(*sessionId);
  co_await loadLocalIdentity();
  if (!alive || !sessionId || stopped_) co_return;
  // Runs beside the join and the media rather than being awaited, so a slow status answer does not
  // hold up the call.
  spawn(resolveAndWatchExpiry(*sessionId), "call expiry");
  if (isHost()) {
    bool joined = false;
    try {
      joined = co_await connectAndJoinAsHost();
    } catch (const std::exception&) {
      // A failed join starts no media: camera and microphone stay off.
      if (!alive) co_return;
      ports_->stopMedia();
      update([](SpeakingPeerCallState& s) { s.isLoadingMedia = false; });
      co_return;
    }
    if (!alive) co_return;
    // False means the join was not attempted, for lack of a token or a name, and the call ends
    // with the sign-in message. A join that was attempted and failed throws instead and lands in
    // the handler above, which leaves the page open.
    if (!joined) {
      update([](SpeakingPeerCallState& s) { s.isLoadingMedia = false; });
      co_await endCall("speakingPeerAuthRequired");
      co_return;
    }
  }
  std::string name = state_.localDisplayName.value_or(fallbackDisplayName);
  co_await startMedia(name, role, *sessionId);
}

void SpeakingPeerCallNotifier::attachSocket(const std::string& sessionId) {
  // Attaching the same room twice keeps the running watch. For another room the old watch is given
  // up first, so there is at most one.
  if (watchedSessionId_ == sessionId) return;
  detachSocket();
  watchedSessionId_ = sessionId;
  auto alive = alive_.token();
  socketSubscription_ = ports_->watchRoom(sessionId, [this, alive](const SpeakingPeerSocketEvent& e) {
    if (alive) onSocketEvent(e);
  });
}

void SpeakingPeerCallNotifier::detachSocket() {
  // The watch's subscription also gives up its hold on the key.
  socketSubscription_.cancel();
  // Forgetting the id matters: otherwise a later attachSocket for the same room would return early
  // and leave the call without events.
  watchedSessionId_.reset();
}

async::Task<void> SpeakingPeerCallNotifier::loadLocalIdentity() {
  auto alive = alive_.token();
  SpeakingPeerDisplayIdentity id;
  try {
    id = co_await ports_->localIdentity(fallbackDisplayName_.value_or(""));
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "reading the own display name");
    // The name is then worked out from the fallback alone, so the loading flag is cleared on this
    // path as well and the call can go on.
    id = resolveSpeakingPeerLocalIdentity(std::nullopt, std::nullopt, fallbackDisplayName_.value_or(""));
  }
  if (!alive) co_return;
  update([&](SpeakingPeerCallState& s) {
    s.isLoadingIdentity = false;
    s.localDisplayName = id.displayName;
    s.localInitials = id.initials;
  });
}

async::Task<bool> SpeakingPeerCallNotifier::connectAndJoinAsHost() {
  auto alive = alive_.token();
  // Copied before the wait, so the join below uses the room that was current when it was asked
  // for.
  auto sessionId = state_.sessionId;
  auto token = co_await ports_->accessToken();
  if (!alive || !sessionId) co_return false;
  std::string name = trimText(state_.localDisplayName.value_or(""));
  // Returns false for a missing or empty token and for a name that is blank after trimming. The
  // caller in configure ends the call on that, while rejoinAsHost ignores it.
  if (!token || token->empty() || name.empty()) co_return false;
  co_await ports_->joinAsHost(name, *sessionId, *token);
  co_return true;
}

async::Task<void> SpeakingPeerCallNotifier::startMedia(std::string displayName, SpeakingPeerSignalingRole role,
                                                       std::string sessionId) {
  auto alive = alive_.token();
  update([](SpeakingPeerCallState& s) {
    s.isLoadingMedia = true;
    s.isLocalStreamReady = false;
  });
  try {
    // The previous stream subscription goes before the new start, so a restart does not keep two
    // of them feeding the state.
    remoteStreamSubscription_.cancel();
    // Microphone, camera side and video come from the state, so switches made before the media
    // starts, or between two starts, are honoured here.
    co_await ports_->startMedia(state_.isMicEnabled, displayName, role, sessionId, state_.useFrontCamera,
                                state_.isVideoEnabled);
    if (!alive) co_return;
    if (stopped_ || leaving()) {
      // The call ended while the media started: let go of camera and microphone again.
      ports_->stopMedia();
      update([](SpeakingPeerCallState& s) { s.isLoadingMedia = false; });
      co_return;
    }
    remoteStreamSubscription_ = ports_->onRemoteStream([this, alive](const PeerMediaStream&) {
      if (alive && !stopped_) syncRemoteMediaState();
    });
    // The stream may have arrived while the media was starting, before anyone subscribed, so the
    // present one is read as well as listening for later ones.
    auto remote = ports_->remoteStream();
    update([&](SpeakingPeerCallState& s) {
      s.isLoadingMedia = false;
      s.isLocalStreamReady = ports_->hasLocalStream();
      s.isRemoteStreamReady = remote && !remote->tracks.empty();
    });
    syncRemoteMediaState();
    maybeRequestInitialTopic();
  } catch (const std::exception&) {
    if (!alive) co_return;
    // A half-started call keeps nothing open: camera and microphone are released.
    ports_->stopMedia();
    update([](SpeakingPeerCallState& s) { s.isLoadingMedia = false; });
  }
}

// Compares the stream as it is now with the state and publishes only differences. It is called
// from the stream subscription, from the poll and after a start, so it must be harmless to repeat.
void SpeakingPeerCallNotifier::syncRemoteMediaState() {
  if (stopped_) return;
  auto stream = ports_->remoteStream();
  if (stream) {
    for (const auto& t : stream->tracks) watchedRemoteTrackIds_.insert(t.id);
  }
  bool ready = stream && !stream->tracks.empty();
  int videos = stream ? stream->count("video") : 0;
  int audios = stream ? stream->count("audio") : 0;
  // The defaults differ when tracks are missing: no video track means the video is off, but no
  // audio track leaves the microphone shown as on. With tracks present, one that is enabled and
  // not muted is enough.
  bool videoOn = false, soundOn = true;
  if (stream) {
    for (const auto& t : stream->tracks)
      if (t.kind == "video" && t.enabled && !t.muted) videoOn = true;
    if (audios > 0) {
      soundOn = false;
      for (const auto& t : stream->tracks)
        if (t.kind == "audio" && t.enabled && !t.muted) soundOn = true;
    }
  }
  const auto& s = state_;
  if (ready != s.isRemoteStreamReady || videos != s.remoteVideoTrackCount || audios != s.remoteAudioTrackCount ||
      videoOn != s.isRemoteVideoEnabled || soundOn != s.isRemoteMicEnabled) {
    // The revision rises when something appears or is switched, not when a count merely drops.
    // Going from 1 to 2 video tracks raises it, as does muting the only video. Going from 2 audio
    // tracks to 1 with sound still on updates the count but keeps the revision.
    bool raise = (ready && !s.isRemoteStreamReady) || videos > s.remoteVideoTrackCount ||
                 audios > s.remoteAudioTrackCount || videoOn != s.isRemoteVideoEnabled ||
                 soundOn != s.isRemoteMicEnabled;
    update([&](SpeakingPeerCallState& n) {
      n.isRemoteStreamReady = ready;
      n.remoteVideoTrackCount = videos;
      n.remoteAudioTrackCount = audios;
      n.isRemoteVideoEnabled = videoOn;
      n.isRemoteMicEnabled = soundOn;
      if (raise) ++n.remoteMediaRevision;
    });
  }
  updatePoll(ready);
  if (ready) maybeRequestInitialTopic();
}

void SpeakingPeerCallNotifier::updatePoll(bool ready) {
  // The poll exists only while a stream with tracks does. It calls syncRemoteMediaState, which
  // comes back here, so a stream that disappears stops its own poll.
  if (ready && !pollTimer_ && !stopped_) {
    auto alive = alive_.token();
    pollTimer_ = clock_->every(kRemoteMediaPoll, [this, alive] {
      if (alive) syncRemoteMediaState();
    });
  } else if (!ready) {
    pollTimer_.reset();
  }
}

void SpeakingPeerCallNotifier::maybeRequestInitialTopic() {
  // The host asks for the first topic once per configure, as soon as the partner's stream is
  // ready. Later syncs and media restarts find the flag set and do not replace the topic under
  // discussion.
  if (isHost() && state_.isRemoteStreamReady && !state_.topic && !initialTopicRequested_) {
    initialTopicRequested_ = true;
    shuffleTopic();
  }
}

void SpeakingPeerCallNotifier::shuffleTopic() {
  // The new topic is not returned here: it comes back as a topicChanged event and is put into the
  // state there.
  if (leaving() || stopped_ || !isHost() || !state_.sessionId || state_.sessionId->empty()) return;
  try {
    ports_->shuffleTopic(*state_.sessionId);
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "asking for a new topic");
  }
}

void SpeakingPeerCallNotifier::onSocketEvent(const SpeakingPeerSocketEvent& e) {
  using K = SpeakingPeerEventKind;
  if (stopped_) return;
  // An event that names another room than this call's is not about this call.
  if (state_.sessionId && !e.concernsRoom(*state_.sessionId)) return;
  switch (e.kind) {
    case K::topicChanged:
      if (!leaving()) update([&](SpeakingPeerCallState& s) { s.topic = e.topic; });
      break;
    case K::serverShuttingDown: spawn(endCall("speakingPeerServerShuttingDown"), "call end"); break;
    case K::alreadyInRoom:
      if (leaving()) break;
      update([](SpeakingPeerCallState& s) { s.infoMessageKey = "speakingPeerAlreadyInRoom"; });
      if (isHost() && state_.sessionId) rejoinAsHost();
      break;
    case K::roomFull: spawn(endCall("speakingPeerRoomFull"), "call end"); break;
    case K::roomNotFound: spawn(endCall("speakingPeerRoomNotFound"), "call end"); break;
    case K::guestReconnected:
      // A return counts only if the host was waiting for one and mediaIdle() holds, so a repeated
      // event does not restart media that is being set up.
      if (state_.isWaitingForGuestReconnect && mediaIdle()) spawn(onGuestReturnedToRoom(), "guest back");
      break;
    case K::guestDisconnected:
      // The host stays in the room and waits. The guest's old tracks and the poll are dropped,
      // while the own camera and microphone keep running, unlike when the partner leaves for good.
      if (leaving() || !isHost() || !mediaIdle()) break;
      update([this](SpeakingPeerCallState& s) {
        resetRemoteMedia(s);
        s.isWaitingForGuestReconnect = true;
      });
      watchedRemoteTrackIds_.clear();
      pollTimer_.reset();
      break;
    case K::hostReconnected:
      if (leaving()) break;
      if (isHost()) update([](SpeakingPeerCallState& s) { s.isWaitingForHostReconnect = false; });
      else spawn(onHostReturnedToRoom(), "host back");
      break;
    case K::hostDisconnected:
      if (!leaving()) update([](SpeakingPeerCallState& s) { s.isWaitingForHostReconnect = true; });
      break;
    case K::partnerLeft:
      if (leaving()) break;
      // The two roles part here: a guest's call is over once the partner has left, while the host
      // keeps the room open for someone to join.
      if (!isHost()) {
        spawn(endCall("speakingPeerPartnerLeft"), "call end");
      } else if (mediaIdle()) {
        update([this](SpeakingPeerCallState& s) {
          resetRemoteMedia(s);
          s.isWaitingForGuestReconnect = true;
        });
        watchedRemoteTrackIds_.clear();
        pollTimer_.reset();
        // The partner is gone: camera and microphone are not kept on for nobody.
        ports_->stopMedia();
      }
      break;
    case K::roomEnded: spawn(endCall("speakingPeerSessionEnded"), "call end"); break;
    case K::participantJoined:
      if (isHost() && state_.isWaitingForGuestReconnect && mediaIdle()) spawn(onGuestReturnedToRoom(), "guest back");
      break;
    default: break;
  }
}

void SpeakingPeerCallNotifier::rejoinAsHost() {
  // Every "already-in-room" makes the host join again, but not sooner than `kHostRejoinGap`
  // after the last join: a server that answers each join so at once gets one join per gap,
  // and the events of a gap share the one join at its end.
  if (rejoinTimer_) return;
  const auto now = clock_->now();
  // Say the gap were 5 s and the last join at 0 s. An event at 1 s arms a timer for 4 s, one at 3
  // s returns above because that timer exists, and at 5 s the timer runs this method again and one
  // join goes out.
  if (lastRejoinAt_ && now - *lastRejoinAt_ < kHostRejoinGap) {
    // Rounded up so the timer cannot be due before the gap is over: 1500.2 ms left becomes 1501
    // ms. Rounding down would wake at 1500 ms, still inside the gap, and arm another timer.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(kHostRejoinGap - (now - *lastRejoinAt_));
    auto alive = alive_.token();
    rejoinTimer_ = clock_->once(wait, [this, alive] {
      if (!alive) return;
      // Moving the handle out empties the member, or the call below would return at its first
      // check. The local keeps the timer, whose callback is running right now, until this callback
      // ends.
      auto fired = std::move(rejoinTimer_);
      if (!leaving() && !stopped_ && state_.sessionId) rejoinAsHost();
    });
    return;
  }
  lastRejoinAt_ = now;
  ++hostRejoins_;
  spawn(
      [](SpeakingPeerCallNotifier* self, async::LivenessToken alive) -> async::Task<void> {
        try {
          co_await self->connectAndJoinAsHost();
        } catch (const std::exception&) {
          if (alive) log::swallowed("speaking rooms", "joining the room again as host");
        }
      }(this, alive_.token()),
      "host rejoin");
}

async::Task<void> SpeakingPeerCallNotifier::endCall(std::string key) {
  if (leaving() || ending_ || stopped_) co_return;
  // Set before the first wait, so a second ending event, such as room ended right after partner
  // left, does nothing and the first message stands.
  ending_ = true;
  auto alive = alive_.token();
  pollTimer_.reset();
  rejoinTimer_.reset();
  detachSocket();
  // Camera and microphone are released before the wait below, so a slow or failing store does not
  // keep them on.
  ports_->stopMedia();
  // A guest's room is over once its call ends: the hub must not take the guest back into it,
  // or a room the server no longer knows sends the guest round between hub and call for ever.
  if (!isHost()) {
    try {
      co_await ports_->forgetGuestRoom();
    } catch (const std::exception&) {
      if (alive) log::swallowed("speaking rooms", "forgetting the ended guest room");
    }
  }
  if (!alive) co_return;
  update([&](SpeakingPeerCallState& s) {
    s.shouldNavigateToEntry = true;
    s.feedbackMessageKey = key;
    s.isWaitingForHostReconnect = false;
    s.isWaitingForGuestReconnect = false;
  });
}

async::Task<void> SpeakingPeerCallNotifier::onGuestReturnedToRoom() {
  if (leaving() || !isHost() || !state_.sessionId) co_return;
  update([this](SpeakingPeerCallState& s) {
    resetRemoteMedia(s);
    s.isWaitingForGuestReconnect = false;
  });
  watchedRemoteTrackIds_.clear();
  pollTimer_.reset();
  co_await restartCallMedia(*state_.sessionId);
}

async::Task<void> SpeakingPeerCallNotifier::onHostReturnedToRoom() {
  if (leaving() || isHost() || !state_.sessionId) co_return;
  update([](SpeakingPeerCallState& s) { s.isWaitingForHostReconnect = false; });
  co_await restartCallMedia(*state_.sessionId);
}

// Drops what belonged to the old connection and starts again with the stored role. Polling resumes
// through syncRemoteMediaState once the new stream has tracks.
async::Task<void> SpeakingPeerCallNotifier::restartCallMedia(std::string sessionId) {
  if (!role_) co_return;
  std::string name = state_.localDisplayName.value_or(fallbackDisplayName_.value_or(""));
  if (name.empty()) co_return;
  remoteStreamSubscription_.cancel();
  watchedRemoteTrackIds_.clear();
  pollTimer_.reset();
  co_await startMedia(name, *role_, sessionId);
}

async::Task<void> SpeakingPeerCallNotifier::resolveAndWatchExpiry(std::string sessionId) {
  auto alive = alive_.token();
  try {
    auto status = co_await ports_->roomStatus(sessionId);
    if (!alive || stopped_) co_return;
    update([&](SpeakingPeerCallState& s) { s.expiresAt = status.expiresAt; });
  } catch (const std::exception&) {
    // Without a known end the call runs without countdown, warning or forced end.
    if (alive) log::swallowed("speaking rooms", "reading the room's expiry");
    co_return;
  }
  expiryTimer_.reset();
  // The first check runs at once, so a room already near or past its end does not wait a whole
  // period. A room without an expiry gets no timer.
  expiryTick();
  if (!alive || leaving() || stopped_ || !state_.expiresAt) co_return;
  expiryTimer_ = clock_->every(kExpiryTick, [this, alive] {
    if (alive) expiryTick();
  });
}

void SpeakingPeerCallNotifier::expiryTick() {
  if (!state_.expiresAt || stopped_) return;
  auto now = clock_->now();
  if (isRoomExpired(*state_.expiresAt, now)) {
    // Timers may be stopped from their own tick.
    expiryTimer_.reset();
    spawn(onSessionExpired(), "call expired");
    return;
  }
  bool warn = shouldShowExpiryWarning(*state_.expiresAt, now);
  // Published only when the answer changes, not on each tick. It works both ways, so a later
  // expiry would take the warning down again.
  if (warn != state_.showExpiryWarning) update([&](SpeakingPeerCallState& s) { s.showExpiryWarning = warn; });
}

async::Task<void> SpeakingPeerCallNotifier::onSessionExpired() {
  if (leaving()) co_return;
  // The message is set before leaving, because leaveSession raises the navigation flag without
  // touching the message: the view then finds both together.
  update([](SpeakingPeerCallState& s) { s.feedbackMessageKey = "speakingPeerSessionExpired"; });
  co_await leaveSession();
}

async::Task<void> SpeakingPeerCallNotifier::leaveSession() {
  auto alive = alive_.token();
  auto sessionId = state_.sessionId;
  if (sessionId) {
    try {
      // The leave request goes out while the watch and the media still exist. If it throws, the
      // teardown below goes on, so a failed request does not keep the user in the call.
      ports_->leaveRoom();
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "leaving the room");
    }
  }
  ports_->stopMedia();
  detachSocket();
  if (sessionId) {
    try {
      // For a guest this also clears the stored active session. A failure is only logged, since
      // the way back to the hub must open either way.
      co_await ports_->forgetRoom(*sessionId, !isHost());
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "forgetting the room");
    }
  }
  if (!alive) co_return;
  update([this](SpeakingPeerCallState& s) {
    s.shouldNavigateToEntry = true;
    s.isLoadingMedia = false;
    s.isLocalStreamReady = false;
    resetRemoteMedia(s);
  });
  watchedRemoteTrackIds_.clear();
  pollTimer_.reset();
}

// Takes back the one-shot signals once they have been acted on. Without this the same message set
// again would leave the state equal, and publish would stay silent.
void SpeakingPeerCallNotifier::clearNavigationIntent() {
  update([](SpeakingPeerCallState& s) {
    s.shouldNavigateToEntry = false;
    s.feedbackMessageKey.reset();
    s.isWaitingForHostReconnect = false;
    s.isWaitingForGuestReconnect = false;
    s.infoMessageKey.reset();
  });
}

void SpeakingPeerCallNotifier::toggleMic() {
  update([](SpeakingPeerCallState& s) { s.isMicEnabled = !s.isMicEnabled; });
  // The state changes first, so the button follows at once. After sessionEnded only the state
  // changes and the media is left alone.
  if (!stopped_) ports_->setAudioEnabled(state_.isMicEnabled);
}

void SpeakingPeerCallNotifier::toggleVideo() {
  update([](SpeakingPeerCallState& s) { s.isVideoEnabled = !s.isVideoEnabled; });
  if (!stopped_) ports_->setVideoEnabled(state_.isVideoEnabled);
}

void SpeakingPeerCallNotifier::flipCamera() {
  // With the video off there is nothing to flip, and the remembered side stays as it is for the
  // next start of the media.
  if (!state_.isVideoEnabled || stopped_) return;
  update([](SpeakingPeerCallState& s) { s.useFrontCamera = !s.useFrontCamera; });
  ports_->switchCamera();
}

void SpeakingPeerCallNotifier::toggleSpeaker() {
  update([](SpeakingPeerCallState& s) { s.isSpeakerOn = !s.isSpeakerOn; });
  // Only the latest wish is kept. If a routing request is already running, the task spawned here
  // returns at once and the running one picks the wish up.
  pendingSpeakerphoneTarget_ = state_.isSpeakerOn;
  spawn(applySpeakerphoneTarget(), "speaker");
}

async::Task<void> SpeakingPeerCallNotifier::applySpeakerphoneTarget() {
  if (isApplyingSpeakerphone_ || stopped_) co_return;
  auto alive = alive_.token();
  isApplyingSpeakerphone_ = true;
  try {
    // Requests run one after another and skip stale wishes. If the user presses off and then on
    // while the first "on" is under way, the loop next sees only the final "on".
    while (auto target = std::exchange(pendingSpeakerphoneTarget_, std::nullopt)) {
      bool done = co_await ports_->setSpeakerphoneEnabled(*target);
      if (!alive) co_return;
      // Without loudspeaker routing the switch goes back to where it was.
      if (!done && state_.isSpeakerOn == *target) update([&](SpeakingPeerCallState& s) { s.isSpeakerOn = !*target; });
    }
  } catch (const std::exception&) {
    if (!alive) co_return;
    log::swallowed("speaking rooms", "routing the call's sound");
  }
  // Reached after a failure too. If the flag stayed set, later presses would return at the top and
  // change only the button.
  isApplyingSpeakerphone_ = false;
}

// Shuts the call down for good without publishing a state. Nothing here sets the stopped flag
// back, so later events, ticks and media starts return early, and the destructor does not stop the
// media a second time.
void SpeakingPeerCallNotifier::sessionEnded() {
  if (stopped_) return;
  expiryTimer_.reset();
  pollTimer_.reset();
  rejoinTimer_.reset();
  remoteStreamSubscription_.cancel();
  ports_->stopMedia();
  detachSocket();
  stopped_ = true;
}

}  // namespace sorvani::app::peer
