/*
 * Runs the media side of a speaking room call and decides whether a stored room can be resumed. A
 * call goes through startCall: it listens for signals, joins the room if it is the guest, gets the
 * ICE servers, opens the peer connection and starts local media, after which the host offers and
 * the guest answers. Plugin events enter through onEvent and the partner's messages through
 * onSignal. The WebRTC client and the call service each renew a liveness mark when they stop, so a
 * coroutine has to check its mark after a co_await before it touches members again. stopCall also
 * opens startCall, so a new call begins from cleared state.
 */
#include "app/features/speaking_peer/services/room_services.h"

#include <algorithm>
#include <stdexcept>

#include "app/models/logging/log.h"
#include "sorvani/channels/channels.h"

namespace sorvani::app::peer {

using nlohmann::json;

namespace {
const std::string kChannel = "sorvani/webrtc";

// JSON built outside the coroutines (GCC 12 miscompiles braced literals inside them).
json configurationArgs(json iceServers) {
  // A candidate pool lets the connection gather ICE candidates before a local description is set,
  // which shortens the set-up once the offer or answer exists.
  json configuration = {
      {"iceServers", std::move(iceServers)}, {"sdpSemantics", "unified-plan"}, {"iceCandidatePoolSize", 4}};
  return json{{"configuration", configuration}};
}
json constraintsArgs(bool audio, bool useFrontCamera, bool video) {
  // Without video the constraint is a plain false and the camera choice has no effect. With video,
  // the front camera is asked for as "user" and the back one as "environment".
  json constraints = {{"audio", audio},
                      {"video", video ? json{{"facingMode", useFrontCamera ? "user" : "environment"}} : json(false)}};
  return json{{"constraints", constraints}};
}
json descriptionArgs(const SpeakingPeerWebRtcDescription& d) {
  return json{{"description", {{"type", d.type}, {"sdp", d.sdp}}}};
}
json candidateArgs(const SpeakingPeerIceCandidate& c) {
  // A missing sdpMid or line index goes out as null. Zero would not do for the index, because 0
  // names the first media section of the SDP.
  json cj = {{"candidate", c.candidate},
             {"sdpMid", c.sdpMid ? json(*c.sdpMid) : json(nullptr)},
             {"sdpMLineIndex", c.sdpMLineIndex ? json(*c.sdpMLineIndex) : json(nullptr)}};
  return json{{"candidate", cj}};
}
json trackArgs(const std::string& id, bool enabled) { return json{{"trackId", id}, {"enabled", enabled}}; }
json enabledArgs(bool enabled) { return json{{"enabled", enabled}}; }
}  // namespace

const char* roleText(SpeakingPeerSignalingRole role) {
  return role == SpeakingPeerSignalingRole::host ? "host" : "guest";
}

int PeerMediaStream::count(const std::string& kind) const {
  return static_cast<int>(
      std::count_if(tracks.begin(), tracks.end(), [&](const PeerTrack& t) { return t.kind == kind; }));
}

static bool transmitting(const PeerTrack& t) { return t.enabled && !t.muted; }

// No stream, or a stream without an audio track, counts as active, so a microphone is not shown as
// off before its track is known. Once there are audio tracks, one that is enabled and not muted is
// enough: with one disabled and one live track the answer is true.
bool streamHasActiveAudio(const std::optional<PeerMediaStream>& s) {
  if (!s || s->count("audio") == 0) return true;
  return std::any_of(s->tracks.begin(), s->tracks.end(),
                     [](const PeerTrack& t) { return t.kind == "audio" && transmitting(t); });
}

// The default is the reverse of the audio rule: without a stream or a video track nothing is
// transmitting, so the answer is false.
bool streamHasTransmittingVideo(const std::optional<PeerMediaStream>& s) {
  if (!s || s->count("video") == 0) return false;
  return std::any_of(s->tracks.begin(), s->tracks.end(),
                     [](const PeerTrack& t) { return t.kind == "video" && transmitting(t); });
}

// A flag that is off wins. A flag that is on is overruled only by audio tracks that exist and are
// all disabled or muted.
bool effectiveMicEnabled(bool flag, const std::optional<PeerMediaStream>& s) {
  if (!flag) return false;
  if (s && s->count("audio") > 0) return streamHasActiveAudio(s);
  return true;
}

bool effectiveVideoEnabled(bool flag, const std::optional<PeerMediaStream>& s) {
  if (!flag) return false;
  // The count check matters here: without it, a flag that is on with no video track yet would give
  // false, since streamHasTransmittingVideo takes a missing track as no video.
  if (s && s->count("video") > 0) return streamHasTransmittingVideo(s);
  return true;
}

// ---- WebRTC client ----

SpeakingRoomWebRtcClient::~SpeakingRoomWebRtcClient() { dispose(); }

engine::PluginBus& SpeakingRoomWebRtcClient::bus() const { return bus_ ? *bus_ : channels::defaultPluginBus(); }

async::Task<json> SpeakingRoomWebRtcClient::call(std::string method, json args) {
  // Adds the id of the open connection to the arguments, so the methods that go through here need
  // not pass it. createPeerConnection and setSpeakerphoneEnabled invoke the channel directly, as
  // they do not address a connection.
  if (pc_) args["peerConnectionId"] = *pc_;
  co_return co_await channels::PluginChannel(bus(), kChannel).invoke(std::move(method), std::move(args));
}

void SpeakingRoomWebRtcClient::requireConnection() const {
  if (!pc_) throw std::logic_error("SpeakingRoomWebRtcClient is not initialized");
}

// Replaces any earlier connection with a new one. The liveness mark has to be taken after
// dispose(), which renews it; one taken before would already be expired and the new connection
// would be dropped.
async::Task<void> SpeakingRoomWebRtcClient::initialize(json iceServers) {
  dispose();
  remote_.reset();
  otherRemotes_.clear();
  pending_.clear();
  remoteSet_ = false;
  json args = configurationArgs(std::move(iceServers));
  std::weak_ptr<int> alive = alive_;
  auto answer = co_await channels::PluginChannel(bus(), kChannel).invoke(std::string("createPeerConnection"), args);
  if (alive.expired()) co_return;
  pc_ = answer.at("peerConnectionId").get<std::string>();
  connectionState_ = "new";
  // The event channel's name contains the connection id, so it can be opened only after the plugin
  // has answered, and events of an earlier connection arrive under another name.
  events_ = channels::PluginEvents(bus(), kChannel + "/events/" + *pc_).listen([this, alive](const json& e) {
    if (!alive.expired()) onEvent(e);
  });
}

// Turns plugin events into state and stream output. Local candidates go to iceStream_, tracks are
// gathered into remote_ and sent on remoteStream_, and events of other kinds are ignored.
void SpeakingRoomWebRtcClient::onEvent(const json& e) {
  if (!e.is_object() || !e.contains("event")) return;
  const std::string kind = e.value("event", "");
  if (kind == "iceCandidate") {
    std::string text = e.value("candidate", "");
    if (text.empty()) return;  // end of candidates
    SpeakingPeerIceCandidate c{text};
    if (e.contains("sdpMid") && e["sdpMid"].is_string()) c.sdpMid = e["sdpMid"].get<std::string>();
    if (e.contains("sdpMLineIndex") && e["sdpMLineIndex"].is_number_integer())
      c.sdpMLineIndex = e["sdpMLineIndex"].get<int>();
    iceStream_.add(c);
  } else if (kind == "connectionState") {
    connectionState_ = e.value("state", "new");
    // Tracks can arrive before the connection is up, so the stream is announced again on
    // "connected" for listeners that wait for both.
    if (connectionState_ == "connected" && remote_) remoteStream_.add(*remote_);
  } else if (kind == "track") {
    PeerTrack t;
    const json& tr = e.value("track", json::object());
    t.id = tr.value("id", "");
    t.kind = tr.value("kind", "");
    t.enabled = tr.value("enabled", true);
    t.muted = tr.value("muted", false);
    std::string streamId = e.value("streamId", "");
    auto addTo = [&](PeerMediaStream& stream) {
      // A track id already in the stream is not added twice, but the texture below is still taken,
      // so a repeated event for a known video track can supply or replace the texture id.
      if (std::none_of(stream.tracks.begin(), stream.tracks.end(), [&](const PeerTrack& x) { return x.id == t.id; }))
        stream.tracks.push_back(t);
      if (t.kind == "video" && e.contains("textureId") && e["textureId"].is_number_integer())
        stream.videoTextureId = e["textureId"].get<long long>();
    };
    // A track without a stream id joins the stream being shown. If there is none yet, the event is
    // dropped, since no id exists to build one from.
    if (streamId.empty()) {
      if (!remote_) return;
      addTo(*remote_);
    } else if (!remote_) {
      remote_ = PeerMediaStream{streamId, {}, std::nullopt};
      addTo(*remote_);
    } else if (remote_->id == streamId) {
      addTo(*remote_);
    } else {
      // Another stream takes over only once it holds more tracks than the one shown.
      auto& other = otherRemotes_[streamId];
      other.id = streamId;
      addTo(other);
      // With one track shown, the first track of another stream changes nothing, as 1 > 1 is
      // false; its second makes 2 > 1 and that stream takes over. The move must come before the
      // erase, because `other` refers to the map entry.
      if (other.tracks.size() > remote_->tracks.size()) {
        remote_ = std::move(other);
        otherRemotes_.erase(streamId);
      }
    }
    // remote_ is set on each path that gets here, because the one case without a stream has
    // returned above.
    remoteStream_.add(*remote_);
  }
}

// Asks the plugin for the microphone and camera and records the resulting tracks in local_, which
// setKindEnabled and switchCamera need. It must follow initialize(), or requireConnection throws.
async::Task<void> SpeakingRoomWebRtcClient::startLocalMedia(bool audio, bool useFrontCamera, bool video) {
  requireConnection();
  json args = constraintsArgs(audio, useFrontCamera, video);
  std::weak_ptr<int> alive = alive_;
  auto answer = co_await call(std::string("startLocalMedia"), args);
  if (alive.expired()) co_return;
  PeerMediaStream s;
  s.id = answer.value("streamId", "local");
  for (const auto& t : answer.value("tracks", json::array())) {
    s.tracks.push_back(
        PeerTrack{t.value("id", ""), t.value("kind", ""), t.value("enabled", true), t.value("muted", false)});
  }
  // An audio-only answer may carry no texture, in which case the stream's texture id stays empty.
  if (answer.contains("textureId") && answer["textureId"].is_number_integer()) {
    localTexture_ = answer["textureId"].get<long long>();
    s.videoTextureId = localTexture_;
  }
  local_ = s;
}

async::Task<SpeakingPeerWebRtcDescription> SpeakingRoomWebRtcClient::createOffer() {
  requireConnection();
  json args = json::object();
  auto d = co_await call(std::string("createOffer"), args);
  co_return SpeakingPeerWebRtcDescription{d.value("type", "offer"), d.value("sdp", "")};
}

async::Task<SpeakingPeerWebRtcDescription> SpeakingRoomWebRtcClient::createAnswer() {
  requireConnection();
  json args = json::object();
  auto d = co_await call(std::string("createAnswer"), args);
  co_return SpeakingPeerWebRtcDescription{d.value("type", "answer"), d.value("sdp", "")};
}

async::Task<void> SpeakingRoomWebRtcClient::setRemoteDescription(SpeakingPeerWebRtcDescription d) {
  requireConnection();
  std::weak_ptr<int> alive = alive_;
  json args = descriptionArgs(d);
  co_await call(std::string("setRemoteDescription"), args);
  if (alive.expired()) co_return;
  // Must be set before the queue is replayed: addIceCandidate puts candidates back into pending_
  // while this is false, and none of them would reach the plugin.
  remoteSet_ = true;
  // The queue is moved to a local first, so the loop does not run over pending_ while a suspended
  // step lets other code change or clear it.
  auto queued = std::exchange(pending_, {});
  for (auto& c : queued) {
    try {
      co_await addIceCandidate(c);
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "adding a queued remote candidate");
    }
    if (alive.expired()) co_return;
  }
}

// Candidates may overtake the remote description, and WebRTC refuses them until it is set. Until
// then they wait in pending_, and setRemoteDescription sends them on in the order they came.
// Plugin failures are logged and not thrown, so one bad candidate does not end the call.
async::Task<void> SpeakingRoomWebRtcClient::addIceCandidate(SpeakingPeerIceCandidate c) {
  if (!remoteSet_) {
    pending_.push_back(std::move(c));
    co_return;
  }
  if (!pc_) co_return;
  json args = candidateArgs(c);
  try {
    co_await call(std::string("addIceCandidate"), args);
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "adding a remote candidate");
  }
}

async::Task<void> SpeakingRoomWebRtcClient::setKindEnabled(std::string kind, bool enabled) {
  if (!local_ || !pc_) co_return;
  std::weak_ptr<int> alive = alive_;
  for (auto& t : local_->tracks) {
    if (t.kind != kind) continue;
    // The flag changes before the plugin answers, so readers of localStream() see the new state at
    // once.
    t.enabled = enabled;
    json args = trackArgs(t.id, enabled);
    co_await call(std::string("setTrackEnabled"), args);
    // dispose() during the call destroys the track list being walked, so this check has to come
    // before the loop moves to the next track.
    if (alive.expired() || !local_) co_return;
  }
}

async::Task<void> SpeakingRoomWebRtcClient::setAudioEnabled(bool enabled) {
  co_await setKindEnabled(std::string("audio"), enabled);
}
async::Task<void> SpeakingRoomWebRtcClient::setVideoEnabled(bool enabled) {
  co_await setKindEnabled(std::string("video"), enabled);
}

async::Task<bool> SpeakingRoomWebRtcClient::setSpeakerphoneEnabled(bool enabled) {
  json args = enabledArgs(enabled);
  auto r = co_await channels::PluginChannel(bus(), kChannel).invoke(std::string("setSpeakerphoneEnabled"), args);
  // An answer that is not a boolean counts as false.
  co_return r.is_boolean() && r.get<bool>();
}

async::Task<bool> SpeakingRoomWebRtcClient::switchCamera() {
  if (!pc_ || !local_) co_return false;
  json args = json::object();
  // A desktop plugin without a second camera does not know the call: the camera stays.
  try {
    auto r = co_await call(std::string("switchCamera"), args);
    co_return r.is_boolean() && r.get<bool>();
  } catch (const std::exception&) {
    co_return false;
  }
}

async::Task<json> SpeakingRoomWebRtcClient::stats() {
  if (!pc_) co_return json::object();
  json args = json::object();
  co_return co_await call(std::string("getStats"), args);
}

// Derives the partner's camera state from the count of received frames, as no event reports it
// here. Overlapping calls return at once through sampling_. The result is written into the tracks
// of remote_ and not sent on remoteStream_, so callers read it from remoteStream().
async::Task<void> SpeakingRoomWebRtcClient::sampleRemoteVideo() {
  if (sampling_ || !pc_ || !remote_) co_return;
  std::weak_ptr<int> alive = alive_;
  sampling_ = true;
  json s;
  try {
    s = co_await stats();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "sampling the partner's video");
  }
  if (alive.expired()) co_return;
  sampling_ = false;
  // The state is checked again after the wait, and a failed or incomplete answer leaves the muted
  // flags as they were.
  if (!remote_ || !s.is_object() || !s.contains("videoFramesReceived") || !s["videoFramesReceived"].is_number())
    co_return;
  const long long frames = s["videoFramesReceived"].get<long long>();
  const auto now = std::chrono::steady_clock::now();
  bool muted = false;
  // A new connection counts from zero again: any change is a frame.
  if (frames != remoteFrames_) {
    remoteFrames_ = frames;
    remoteFrameAt_ = now;
  } else {
    // With 120 frames first seen at 0 ms and still 120 at 1000 ms, the video stays unmuted; at
    // 1500 ms it becomes muted, and a count of 121 later unmutes it. A count that has stayed at 0
    // never mutes, so video that has yet to start is not taken for a camera turned off.
    muted = remoteFrames_ > 0 && now - remoteFrameAt_ >= kRemoteVideoSilence;
  }
  for (auto& t : remote_->tracks)
    if (t.kind == "video") t.muted = muted;
}

// Can be called repeatedly: the plugin is told only when a connection is open. initialize() and
// the destructor use it too.
void SpeakingRoomWebRtcClient::dispose() {
  events_.cancel();
  if (pc_) {
    auto id = *pc_;
    // Cleared before the plugin call, so code reached from that call already finds no connection.
    pc_.reset();
    // Fire and forget: the plugin releases capture and connection at once.
    bus().invokeMethod(kChannel, "dispose", json{{"peerConnectionId", id}}, [](engine::PluginCallOutcome) {});
  }
  remoteFrames_ = 0;
  local_.reset();
  remote_.reset();
  otherRemotes_.clear();
  localTexture_.reset();
  pending_.clear();
  remoteSet_ = false;
  // Both streams are replaced, so whoever wants the next connection's candidates or tracks has to
  // listen again after initialize(), as startCall does.
  iceStream_ = async::StreamController<SpeakingPeerIceCandidate>();
  remoteStream_ = async::StreamController<PeerMediaStream>();
  // The weak marks held by suspended coroutines and event callbacks expire here, which keeps late
  // answers of the old connection out of the new state.
  alive_ = std::make_shared<int>(0);
}

// ---- signalling ----

void SpeakingPeerSignalingService::require(bool allowed) const {
  if (!allowed) throw SpeakingPeerException("speakingPeerSignalingUnauthorized");
}

async::Subscription SpeakingPeerSignalingService::watchSignaling(
    const std::string& roomId, std::function<void(const SpeakingPeerSocketEvent&)> fn) {
  // The callback owns copies of the room id and of `fn`, because it outlives this call. The
  // event's room is checked as well as its kind before it is passed on.
  return socket_->watch(roomId, [roomId, fn](const SpeakingPeerSocketEvent& e) {
    if (e.isSignaling() && e.concernsRoom(roomId)) fn(e);
  });
}

void SpeakingPeerSignalingService::sendOffer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId) {
  // startCall sets the role and stopCall empties it. An empty role equals neither host nor guest,
  // so sending after the call has ended throws as well.
  require(role == SpeakingPeerSignalingRole::host);
  socket_->emitOffer(d, roomId);
}
void SpeakingPeerSignalingService::sendAnswer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId) {
  require(role == SpeakingPeerSignalingRole::guest);
  socket_->emitAnswer(d, roomId);
}
void SpeakingPeerSignalingService::sendIceCandidate(const SpeakingPeerIceCandidate& c, const std::string& roomId) {
  // Both sides send candidates, so any role will do as long as a call is on.
  require(role.has_value());
  socket_->emitIceCandidate(c, roomId);
}
void SpeakingPeerSignalingService::shuffleTopic(const std::string& roomId) {
  require(role == SpeakingPeerSignalingRole::host);
  socket_->emitShuffleTopic(roomId);
}

// ---- ICE servers ----

json SpeakingPeerIceServersService::fallback() {
  // STUN only tells a peer its public address. There is no TURN relay in this list, so a call that
  // relies on it needs a direct path between the two peers.
  return json::array({{{"urls", "stun:stun.l.google.com:19302"}},
                      {{"urls", "stun:stun1.l.google.com:19302"}},
                      {{"urls", "stun:stun2.l.google.com:19302"}}});
}

async::Task<json> SpeakingPeerIceServersService::resolveIceServers() {
  try {
    auto r = co_await api_->getIceServers();
    // The back end's list is used as it comes, even if it is empty; only an exception leads to the
    // fallback.
    co_return r.toRtcIceServers();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "asking for the ICE servers");
  }
  co_return fallback();
}

// ---- call media ----

SpeakingPeerCallMediaService::SpeakingPeerCallMediaService(std::shared_ptr<SpeakingRoomWebRtcClient> webrtc,
                                                           std::shared_ptr<SpeakingPeerSignalingService> signaling,
                                                           std::shared_ptr<SpeakingRoomSocketClient> socket,
                                                           AccessTokenResolver tokens,
                                                           std::shared_ptr<SpeakingPeerIceServersService> ice)
    : webrtc_(std::move(webrtc)),
      signaling_(std::move(signaling)),
      socket_(std::move(socket)),
      tokens_(std::move(tokens)),
      ice_(std::move(ice)) {}

SpeakingPeerCallMediaService::~SpeakingPeerCallMediaService() { stopCall(); }

// Runs the whole set-up of one call. The text arguments are taken by value because they are used
// after suspensions, when the caller's own may be gone. For a host nothing here connects or joins
// the socket, so connectAndJoinAsHost has to have done that.
async::Task<void> SpeakingPeerCallMediaService::startCall(bool audio, std::string displayName,
                                                          SpeakingPeerSignalingRole role, std::string roomId,
                                                          bool useFrontCamera, bool video) {
  stopCall();
  role_ = role;
  roomId_ = roomId;
  mediaReady_ = false;
  pendingOffer_.reset();
  signaling_->role = role;
  // Taken after stopCall, which kills the tokens of the call before. A later stopCall or startCall
  // kills this one, and the set-up then ends at its next check.
  auto alive = call_.token();
  // Listen before joining: the host offers as soon as it hears of the guest, which can be
  // while this side still fetches the ICE servers, and an unheard offer is never sent again.
  signals_ = signaling_->watchSignaling(roomId, [this, alive](const SpeakingPeerSocketEvent& e) {
    if (alive) onSignal(e);
  });
  if (role == SpeakingPeerSignalingRole::guest) {
    std::optional<std::string> token;
    if (tokens_) token = co_await tokens_();
    if (!alive) co_return;
    if (!token || token->empty()) throw std::logic_error("Missing auth token for guest socket join");
    co_await socket_->connect(*token);
    if (!alive) co_return;
    socket_->joinRoom(roomId, displayName);
  }
  auto servers = co_await ice_->resolveIceServers();
  if (!alive) co_return;
  co_await webrtc_->initialize(std::move(servers));
  if (!alive) co_return;
  // Listening starts after initialize(), which replaces the candidate stream, and before the local
  // media and the offer or answer, so no candidate they give rise to is missed.
  candidates_ = webrtc_->onIceCandidate().listen([this, alive, roomId](const SpeakingPeerIceCandidate& c) {
    if (!alive) return;
    try {
      signaling_->sendIceCandidate(c, roomId);
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "sending a local candidate");
    }
  });
  co_await webrtc_->startLocalMedia(audio, useFrontCamera, video);
  if (!alive) co_return;
  // From here onSignal handles offers and candidates directly instead of storing them, so what was
  // stored is dealt with right below.
  mediaReady_ = true;
  if (role == SpeakingPeerSignalingRole::guest) {
    // The stored offer goes before the stored candidates, since they belong to the description it
    // sets. Taking it out of pendingOffer_ ensures that it is answered once.
    if (auto offer = std::exchange(pendingOffer_, std::nullopt)) co_await answer(*offer, alive);
    if (!alive) co_return;
    for (auto& c : std::exchange(pendingCandidates_, {})) {
      try {
        co_await webrtc_->addIceCandidate(c);
      } catch (const std::exception&) {
        log::swallowed("speaking rooms", "adding a candidate that came before the media");
      }
      if (!alive) co_return;
    }
  } else {
    co_await sendOffer(alive);
  }
}

async::Task<void> SpeakingPeerCallMediaService::sendOffer(async::LivenessToken alive) {
  auto offer = co_await webrtc_->createOffer();
  if (!alive) co_return;
  // roomId_ is read after the liveness check, so it is still the room of the call that made the
  // offer.
  signaling_->sendOffer(offer, roomId_);
}

async::Task<void> SpeakingPeerCallMediaService::answer(SpeakingPeerWebRtcDescription offer,
                                                       async::LivenessToken alive) {
  // An answer can be created only against a remote offer, so the order is fixed. The client also
  // releases its queued candidates in this step.
  co_await webrtc_->setRemoteDescription(std::move(offer));
  if (!alive) co_return;
  auto answer = co_await webrtc_->createAnswer();
  if (!alive) co_return;
  signaling_->sendAnswer(answer, roomId_);
}

void SpeakingPeerCallMediaService::scheduleOfferRetry() {
  // One re-send 600 ms after the latest "no-guest-ready": a burst of them restarts the wait
  // rather than starting an offer chain each.
  const std::string roomId = roomId_;
  // Events at 0 ms and 400 ms lead to one offer at 1000 ms, not to offers at 600 and 1000.
  offerRetry_.once(kOfferRetryDelay, [this, roomId] {
    // Only the same call in the same room, still host with its media attached, offers again.
    if (role_ != SpeakingPeerSignalingRole::host || !mediaReady_ || roomId_ != roomId) return;
    // The coroutine lambda has no captures: its closure is gone after the first suspension, while
    // parameters live on in the coroutine frame.
    async::spawn(
        [](SpeakingPeerCallMediaService* self, async::LivenessToken alive) -> async::Task<void> {
          try {
            co_await self->sendOffer(alive);
          } catch (const std::exception&) {
            if (alive) log::swallowed("speaking rooms", "sending the offer again");
          }
        }(this, call_.token()),
        "offer retry");
  });
}

// Routes the partner's messages by role. Only a host takes answers and retries, only a guest takes
// offers, and both take candidates. It cannot suspend, so the work that waits for the plugin is
// spawned.
void SpeakingPeerCallMediaService::onSignal(const SpeakingPeerSocketEvent& e) {
  using K = SpeakingPeerEventKind;
  auto alive = call_.token();
  // Takes its own copy of the event, as the reference given to onSignal need not outlive the call.
  // It captures nothing, for the same reason as the retry coroutine.
  auto run = [](SpeakingPeerCallMediaService* self, K kind, SpeakingPeerSocketEvent ev,
                async::LivenessToken a) -> async::Task<void> {
    try {
      if (kind == K::iceCandidateReceived) co_await self->webrtc_->addIceCandidate(ev.candidate);
      else if (kind == K::answerReceived) co_await self->webrtc_->setRemoteDescription(ev.description);
      else if (kind == K::offerReceived) co_await self->answer(ev.description, a);
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "handling a signalling event");
    }
  };
  switch (e.kind) {
    case K::signalingError:
      if (role_ == SpeakingPeerSignalingRole::host && e.key == "speakingPeerSignalingNoGuestReady")
        scheduleOfferRetry();
      break;
    case K::iceCandidateReceived:
      if (!mediaReady_) {
        // The peer connection may not exist yet, and initialize() would clear a candidate queued
        // in the client, so early ones are kept here.
        pendingCandidates_.push_back(e.candidate);
      } else {
        async::spawn(run(this, e.kind, e, alive), "remote candidate");
      }
      break;
    case K::answerReceived:
      if (role_ == SpeakingPeerSignalingRole::host) async::spawn(run(this, e.kind, e, alive), "remote answer");
      break;
    case K::offerReceived:
      if (role_ != SpeakingPeerSignalingRole::guest) break;
      if (!mediaReady_) {
        // A later offer replaces an earlier one, so the guest answers only the host's latest when
        // its media is ready.
        pendingOffer_ = e.description;
      } else {
        async::spawn(run(this, e.kind, e, alive), "remote offer");
      }
      break;
    default: break;
  }
}

void SpeakingPeerCallMediaService::stopCall() {
  // Killed first, so coroutines suspended in this call end at their next check and do not act on
  // the state cleared below. The socket is left alone: leaving the room is up to the caller.
  call_.kill();
  offerRetry_.cancel();
  signals_.cancel();
  candidates_.cancel();
  if (signaling_) signaling_->role.reset();
  role_.reset();
  roomId_.clear();
  mediaReady_ = false;
  pendingOffer_.reset();
  pendingCandidates_.clear();
  if (webrtc_) webrtc_->dispose();
}

// ---- host join ----

async::Task<void> SpeakingPeerHostSocketService::connectAndJoinAsHost(std::string displayName, std::string roomId,
                                                                      std::string authToken) {
  // Two tokens are in play: authToken opens the connection, while the host token stored for this
  // room goes with the join.
  co_await socket_->connect(authToken);
  auto token = co_await tokens_->read(roomId);
  socket_->joinRoom(roomId, displayName, token);
}

// ---- resume ----

async::Task<std::optional<ResumedRoom>> SpeakingPeerSessionService::tryResumeActiveHostSession(TimePoint now) {
  auto record = repo_->readPersistedActiveHostSession();
  if (!record) co_return std::nullopt;
  // A record without an expiry is treated as expired, since nothing would ever end it.
  if (!record->expiresAt || isRoomExpired(*record->expiresAt, now)) {
    co_await repo_->clearPersistedActiveHostSession();
    co_return std::nullopt;
  }
  try {
    auto status = co_await repo_->getRoomStatus(record->sessionId, resumeStatusTimeout);
    // The server's expiry overrules the stored one, so a room that still looks open in the record
    // can be dropped here.
    if (isRoomExpired(status.expiresAt, now)) {
      co_await repo_->clearPersistedActiveHostSession();
      co_return std::nullopt;
    }
    co_return ResumedRoom{record->sessionId, record->sessionId, status.expiresAt, status.hasGuest};
  } catch (...) {
    // Whatever the check met, a 404 too, the host keeps the room until it expires: the host
    // page finds out what became of it, and the host token is not lost to a passing fault.
    log::swallowed("speaking rooms", "checking the stored host room");
  }
  // With no answer from the server it is unknown whether a guest is there, so none is reported.
  co_return ResumedRoom{record->sessionId, record->sessionId, record->expiresAt, false};
}

async::Task<std::optional<ResumedRoom>> SpeakingPeerSessionService::tryResumeActiveGuestSession(
    std::optional<std::string> preferredRoomId, TimePoint now) {
  auto record = repo_->readPersistedActiveGuestSession();
  if (!record) co_return std::nullopt;
  // A blank preferred room is no preference. A different room gives no result but keeps the
  // record, which may still serve a later call.
  if (preferredRoomId && !trimText(*preferredRoomId).empty() &&
      record->sessionId != normalizeRoomId(*preferredRoomId)) {
    co_return std::nullopt;
  }
  if (isRoomExpired(*record->expiresAt, now)) {
    co_await repo_->clearPersistedActiveGuestSession();
    co_return std::nullopt;
  }
  try {
    auto status = co_await repo_->getRoomStatus(record->sessionId);
    // Unlike the host, a guest has nothing to come back to once the host is gone, so the record is
    // wiped even before the room expires.
    if (isRoomExpired(status.expiresAt, now) || !status.hasHost) {
      co_await repo_->clearPersistedActiveGuestSession();
      co_return std::nullopt;
    }
    co_return ResumedRoom{record->sessionId, record->sessionId, status.expiresAt, true};
  } catch (...) {
    // As for the host: whatever the check met, a 404 too, the stored room comes back and the
    // record stays; the call page finds out what became of the room, and its end clears it.
    log::swallowed("speaking rooms", "checking the stored guest room");
  }
  co_return ResumedRoom{record->sessionId, record->sessionId, record->expiresAt, true};
}

async::Task<void> SpeakingPeerSessionService::abandonActiveHostSessionIfDifferentRoom(std::string roomId) {
  auto record = repo_->readPersistedActiveHostSession();
  std::string r = normalizeRoomId(roomId);
  // A blank id does not count as a different room, so it leaves the record in place.
  if (record && !r.empty() && r != record->sessionId) co_await repo_->clearPersistedActiveHostSession();
}

}  // namespace sorvani::app::peer
