/*
 * Keeps one socket to the speaking-room namespace and turns its server events into typed events
 * for watchers. The transport owns the socket and the token it was opened with; the client adds
 * payloads, the watcher list and the socket handlers. An inbound event goes from a socket handler
 * to onServerEvent, is mapped once, and lands on the stream of every watched key. Watching may
 * begin before connecting, since connect attaches the handlers again afterwards.
 */
#include "app/features/speaking_peer/services/room_socket_client.h"

#include <algorithm>
#include <stdexcept>

namespace sorvani::app::peer {

// The scheme is the text before the first colon, compared with case. Something must follow the
// colon: "https:" alone has size 6 and its colon at 5, and 6 > 6 is false.
bool isSecureBaseUrl(const std::string& baseUrl) {
  auto colon = baseUrl.find(':');
  if (colon == std::string::npos) return false;
  return baseUrl.compare(0, colon, "https") == 0 && baseUrl.size() > colon + 1;
}

SpeakingRoomSocketTransport::SpeakingRoomSocketTransport(std::string apiBaseUrl, std::chrono::milliseconds timeout)
    : base_(std::move(apiBaseUrl)), timeout_(timeout) {}

SpeakingRoomSocketTransport::~SpeakingRoomSocketTransport() { disconnect(); }

std::string SpeakingRoomSocketTransport::namespaceUrl() const {
  std::string b = base_;
  if (!b.empty() && b.back() == '/') b.pop_back();
  return b + "/speaking-room";
}

async::Task<void> SpeakingRoomSocketTransport::connect(std::string token) {
  if (socket_ && socket_->connected() && token_ == token) co_return;
  // The old socket goes before the new token is stored, because disconnect clears token_.
  disconnect();
  token_ = token;
  socketio::Options o;
  o.transports = {socketio::Transport::polling, socketio::Transport::websocket};
  o.autoConnect = false;
  o.connectTimeout = timeout_;
  o.auth = [token]() -> std::optional<Json> { return Json{{"token", token}}; };
  if (isSecureBaseUrl(base_)) o.headers.emplace_back("X-Requested-With", "XMLHttpRequest");
  auto socket = socketio::Socket::create(namespaceUrl(), o);
  // Stored before the wait so that a disconnect meanwhile can find this socket; the local copy
  // keeps the object alive until the wait ends.
  socket_ = socket;
  try {
    co_await socket->connectAsync();
  } catch (const socketio::SocketError& e) {
    std::string what = e.what();
    // Both wordings of a time-out become one fixed message; other errors keep their text.
    if (what.find("timeout") != std::string::npos || what.find("timed out") != std::string::npos) {
      throw socketio::SocketError("Speaking room socket connect timed out");
    }
    throw socketio::SocketError(what.empty() ? "connect_error" : what);
  }
}

void SpeakingRoomSocketTransport::emit(const std::string& event, const OrderedJson& payload) {
  if (!socket_) return;
  socket_->emit(event, {Json::parse(payload.dump())});
}

void SpeakingRoomSocketTransport::disconnect() {
  token_.reset();
  // The member is emptied before dispose runs, so a nested call finds no socket to dispose twice.
  if (auto s = std::move(socket_)) s->dispose();
  socket_.reset();
}

SpeakingRoomSocketClient::SpeakingRoomSocketClient(std::string apiBaseUrl, std::chrono::milliseconds timeout)
    : transport_(std::move(apiBaseUrl), timeout) {}

SpeakingRoomSocketClient::~SpeakingRoomSocketClient() { dispose(); }

void SpeakingRoomSocketClient::assertActive() const {
  if (disposed_) throw std::logic_error(kDisposedMessage);
}

async::Task<void> SpeakingRoomSocketClient::connect(std::string token) {
  assertActive();
  // The client may be destroyed during the wait; this local weak pointer can still be tested
  // before a member is touched.
  std::weak_ptr<int> alive = alive_;
  co_await transport_.connect(std::move(token));
  if (alive.expired() || disposed_) co_return;
  // Detached and attached again: a new socket gets the handlers, the same one keeps one each.
  if (!watchers_.empty()) {
    removeServerListeners();
    ensureServerListeners();
  }
}

void SpeakingRoomSocketClient::emit(const std::string& event, const OrderedJson& payload) {
  assertActive();
  transport_.emit(event, payload);
}

void SpeakingRoomSocketClient::joinRoom(const std::string& roomId, const std::string& displayName,
                                        const std::optional<std::string>& hostToken) {
  emit("join-room", joinRoomPayload(roomId, displayName, hostToken));
}
void SpeakingRoomSocketClient::leaveRoom() { emit("leave-room", OrderedJson::object()); }
void SpeakingRoomSocketClient::emitFindPartner(const std::string& displayName) {
  emit("find-partner", findPartnerPayload(displayName));
}
void SpeakingRoomSocketClient::emitCancelSearch() { emit("cancel-search", OrderedJson::object()); }
void SpeakingRoomSocketClient::emitReportPartner(const std::string& reason, const std::string& roomId) {
  emit("report-partner", reportPartnerPayload(reason, roomId));
}
void SpeakingRoomSocketClient::emitOffer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId) {
  emit("offer", offerPayload(d, roomId));
}
void SpeakingRoomSocketClient::emitAnswer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId) {
  emit("answer", answerPayload(d, roomId));
}
void SpeakingRoomSocketClient::emitIceCandidate(const SpeakingPeerIceCandidate& c, const std::string& roomId) {
  emit("ice-candidate", iceCandidatePayload(c, roomId));
}
void SpeakingRoomSocketClient::emitShuffleTopic(const std::string& roomId) {
  emit("shuffle-topic", shuffleTopicPayload(roomId));
}

// Holders of one key share a stream: two calls bring the count to 2, the first stopWatching leaves
// 1 and keeps the stream, the second erases it. The stream sits behind a shared pointer, so the
// returned reference survives growth of the vector, but not the last stopWatching or dispose.
async::StreamController<SpeakingPeerSocketEvent>& SpeakingRoomSocketClient::watchSession(const std::string& key) {
  assertActive();
  auto it = std::find_if(watchers_.begin(), watchers_.end(), [&](const auto& w) { return w.first == key; });
  if (it == watchers_.end()) {
    watchers_.emplace_back(key, Watcher{0, std::make_shared<async::StreamController<SpeakingPeerSocketEvent>>()});
    it = std::prev(watchers_.end());
  }
  ++it->second.holders;
  ensureServerListeners();
  return *it->second.stream;
}

void SpeakingRoomSocketClient::stopWatching(const std::string& key) {
  auto it = std::find_if(watchers_.begin(), watchers_.end(), [&](const auto& w) { return w.first == key; });
  // An unknown key is ignored, so a late call after dispose does nothing.
  if (it == watchers_.end()) return;
  if (--it->second.holders > 0) return;
  watchers_.erase(it);
  if (watchers_.empty()) removeServerListeners();
}

async::Subscription SpeakingRoomSocketClient::watch(const std::string& key, Listener fn) {
  auto sub = std::make_shared<async::Subscription>(watchSession(key).listen(std::move(fn)));
  std::weak_ptr<int> alive = alive_;
  return async::Subscription([this, alive, key, sub] {
    // The listener goes first, as stopWatching may drop the stream it is attached to. The weak
    // pointer covers a subscription that outlives the client.
    sub->cancel();
    if (!alive.expired()) stopWatching(key);
  });
}

int SpeakingRoomSocketClient::holders(const std::string& key) const {
  for (const auto& w : watchers_)
    if (w.first == key) return w.second.holders;
  return 0;
}

// registered_ holds the names claimed, handlers_ the subscriptions made on a socket. Without a
// socket the names are claimed alone, and a later call fills in the handlers. Repeating the call
// on the same socket adds nothing, so a second watcher does not double the events.
void SpeakingRoomSocketClient::ensureServerListeners() {
  const auto& socket = transport_.socket();
  std::weak_ptr<int> alive = alive_;
  for (const auto& name : speakingPeerServerEventNames()) {
    if (registered_.count(name)) continue;
    registered_.insert(name);
    if (!socket) continue;
    handlers_[name] = socket->on(name, [this, alive, name](const socketio::Event& e) {
      if (alive.expired()) return;
      onServerEvent(name, e.args.empty() ? Json() : e.args.front());
    });
  }
  // Names registered before there was a socket get their handler now.
  if (socket) {
    for (const auto& name : registered_) {
      if (handlers_.count(name)) continue;
      handlers_[name] = socket->on(name, [this, alive, name](const socketio::Event& e) {
        if (alive.expired()) return;
        onServerEvent(name, e.args.empty() ? Json() : e.args.front());
      });
    }
  }
}

void SpeakingRoomSocketClient::removeServerListeners() {
  handlers_.clear();  // each Subscription detaches its handler
  registered_.clear();
}

void SpeakingRoomSocketClient::onServerEvent(const std::string& name, const Json& payload) {
  auto event = mapServerEvent(name, payload);
  if (!event) return;
  // Every watcher gets every event, in the order the keys were first watched.
  std::vector<std::shared_ptr<async::StreamController<SpeakingPeerSocketEvent>>> streams;
  // The pointers are copied first: a listener that starts or stops a watch changes watchers_, and
  // the copies keep both the loop and the streams valid.
  for (const auto& w : watchers_) streams.push_back(w.second.stream);
  for (const auto& s : streams) s->add(*event);
}

void SpeakingRoomSocketClient::dispose() {
  if (disposed_) return;
  // Set before the teardown, so a nested dispose returns at once and a nested emit throws.
  disposed_ = true;
  removeServerListeners();
  watchers_.clear();
  transport_.disconnect();
}

}  // namespace sorvani::app::peer
