/*
 * Runs the client side of one Socket.IO namespace over an Engine, with reconnection, buffering of
 * emits and acknowledgements. connect() builds an Engine; when it opens, a CONNECT packet with
 * optional auth goes out, and the server's CONNECT reply moves the socket to connected and flushes
 * the buffer. Incoming text goes through decodePacket() to onPacket(), which calls handlers or
 * settles waiting acks. Nearly every step tests state_ first and tests it again after calling out,
 * because listeners may connect, disconnect or dispose. Callbacks held by timers and the engine
 * keep only weak pointers, so they do not extend the socket's life.
 */
#include "sorvani/socketio/socket.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/timer.h"

namespace sorvani::socketio {

struct Socket::Timers {
  async::Timer connect;
  async::Timer reconnect;
};

std::shared_ptr<Socket> Socket::create(const std::string& url, Options options) {
  GError* err = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &err);
  if (!uri) {
    std::string msg = err ? err->message : "bad address";
    if (err) g_error_free(err);
    throw std::invalid_argument("Socket.IO address: " + msg);
  }
  std::string scheme = g_uri_get_scheme(uri);
  if (scheme == "ws") scheme = "http";
  if (scheme == "wss") scheme = "https";
  if (scheme != "http" && scheme != "https") {
    g_uri_unref(uri);
    throw std::invalid_argument("Socket.IO address needs http(s) or ws(s)");
  }
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  // GLib returns an IPv6 host without its brackets, and the port could not be told from the
  // address without them.
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  int port = g_uri_get_port(uri);
  // GLib gives -1 when the address names no port; it is then left out and the scheme's default
  // applies.
  std::string base = scheme + "://" + host + (port > 0 ? ":" + std::to_string(port) : "");
  std::string nsp = g_uri_get_path(uri);
  g_uri_unref(uri);
  while (nsp.size() > 1 && nsp.back() == '/') nsp.pop_back();
  if (nsp.empty()) nsp = "/";
  auto s = std::shared_ptr<Socket>(new Socket(std::move(base), std::move(nsp), std::move(options)));
  // connect() calls weak_from_this(), which works only once a shared_ptr owns the object, so this
  // cannot move into the constructor.
  if (s->options_.autoConnect) s->connect();
  return s;
}

Socket::Socket(std::string base, std::string nsp, Options options)
    : base_(std::move(base)), nsp_(std::move(nsp)), options_(std::move(options)), timers_(std::make_unique<Timers>()) {
  // openEngine() reads transports.front(), so the list must not stay empty.
  if (options_.transports.empty()) options_.transports = {Transport::polling, Transport::websocket};
}

// dispose() must stay free of shared_from_this(), which throws while the object is being
// destroyed.
Socket::~Socket() { dispose(); }

std::string Socket::transportName() const { return engine_ ? engine_->transportName() : std::string(); }

void Socket::connect() {
  if (state_ == State::disposed || state_ == State::connecting || state_ == State::connected) return;
  timers_->reconnect.cancel();
  // Read before setState() overwrites the state. A connect out of reconnectWait keeps the attempt
  // count, so the backoff goes on growing; one from a disconnected socket starts again at 0.
  reconnecting_ = state_ == State::reconnectWait;
  if (!reconnecting_) reconnectAttempts_ = 0;
  setState(State::connecting);
  std::weak_ptr<Socket> weak = weak_from_this();
  // The limit covers the whole way to the server's CONNECT reply, including the wait for auth, not
  // just the opening of the transport.
  timers_->connect.once(options_.connectTimeout, [weak] {
    if (auto self = weak.lock())
      if (self->state_ == State::connecting) self->failConnect({"timeout", "connect time-out", std::nullopt}, true);
  });
  openEngine();
}

void Socket::openEngine() {
  closeEngine();
  EngineConfig c;
  c.base = base_;
  c.path = options_.path;
  c.query = options_.query;
  c.headers = options_.headers;
  c.pollingFirst = options_.transports.front() == Transport::polling;
  // An upgrade needs polling in front and websocket anywhere in the list: {polling, websocket}
  // upgrades, {websocket, polling} starts on websocket and does not.
  c.upgrade = c.pollingFirst && std::find(options_.transports.begin(), options_.transports.end(),
                                          Transport::websocket) != options_.transports.end();
  c.maxJsonDepth = options_.maxJsonDepth;
  std::weak_ptr<Socket> weak = weak_from_this();
  EngineCallbacks cb;
  cb.open = [weak] {
    if (auto s = weak.lock()) s->onEngineOpen();
  };
  cb.message = [weak](const std::string& m) {
    if (auto s = weak.lock()) s->onEngineMessage(m);
  };
  cb.close = [weak](const std::string& reason) {
    if (auto s = weak.lock()) s->onEngineClose(reason);
  };
  engine_ = std::make_shared<Engine>(std::move(c), std::move(cb));
  // engine_ is set before open(), so a callback that comes during the call already finds it.
  engine_->open();
}

void Socket::closeEngine() {
  // The member is emptied before close() runs, so code reached from there sees no engine and
  // sendPacket() does nothing.
  if (auto e = std::move(engine_)) e->close();
  engine_.reset();
}

void Socket::onEngineOpen() {
  // authAsync takes precedence over auth. With either one, an exception means a CONNECT without
  // credentials, and the server decides what to do with it.
  if (options_.authAsync) {
    std::weak_ptr<Socket> weak = weak_from_this();
    std::weak_ptr<Engine> engine = engine_;
    async::spawn(
        [](std::weak_ptr<Socket> weak, std::weak_ptr<Engine> engine,
           std::function<async::Task<std::optional<Json>>()> fetch) -> async::Task<void> {
          std::optional<Json> auth;
          try {
            auth = co_await fetch();
          } catch (...) {
            auth.reset();
          }
          auto self = weak.lock();
          // Only for the connection that asked: a newer one asks again by itself.
          if (!self || self->state_ != State::connecting || !self->engine_ || self->engine_ != engine.lock()) co_return;
          self->sendConnect(auth);
        }(weak, engine, options_.authAsync),
        "socket auth");
    return;
  }
  std::optional<Json> auth;
  if (options_.auth) {
    try {
      auth = options_.auth();
    } catch (...) {
      auth.reset();
    }
  }
  sendConnect(auth);
}

void Socket::sendConnect(const std::optional<Json>& auth) {
  Packet p;
  p.type = PacketType::connect;
  p.nsp = nsp_;
  // CONNECT data must be an object, as decodePacket() also demands, so auth of another kind is
  // left out.
  if (auth && auth->is_object()) p.data = *auth;
  sendPacket(p);
}

void Socket::onEngineMessage(const std::string& text) {
  Packet p;
  try {
    p = decodePacket(text, options_.maxJsonDepth);
  } catch (const ProtocolError&) {
    // A peer that breaks the protocol is not trusted with the rest of the connection.
    return onEngineClose("protocol error");
  }
  // The socket serves one namespace; packets for others are dropped without an error.
  if (p.nsp != nsp_) return;
  onPacket(std::move(p));
}

void Socket::onPacket(Packet p) {
  // A handler may release the last outside reference to the socket; this one keeps it alive until
  // the packet is done.
  auto keep = shared_from_this();
  switch (p.type) {
    case PacketType::connect: {
      if (state_ != State::connecting) return;
      timers_->connect.cancel();
      sid_.clear();
      if (p.data)
        if (auto s = p.data->find("sid"); s != p.data->end() && s->is_string()) sid_ = s->get<std::string>();
      setState(State::connected);
      reconnectAttempts_ = 0;
      reconnecting_ = false;
      // Buffered packets are sent before connect listeners are told, so what was emitted earlier
      // also leaves before what those listeners emit.
      flushBuffer();
      connectStream_.add(0);
      break;
    }
    case PacketType::connectError: {
      ConnectError e{"server refused", "", p.data};
      if (p.data && p.data->is_object()) {
        if (auto m = p.data->find("message"); m != p.data->end() && m->is_string()) e.message = m->get<std::string>();
        // With a "data" member only that part is passed on; without one e.data stays the whole
        // object.
        if (auto d = p.data->find("data"); d != p.data->end()) e.data = *d;
      } else if (p.data && p.data->is_string()) {
        e.message = p.data->get<std::string>();
      }
      // The server said no to these credentials: trying again with them would not help.
      failConnect(std::move(e), false);
      break;
    }
    // No reconnect is scheduled when the server ends the session, unlike a lost transport in
    // onEngineClose().
    case PacketType::disconnect:
      if (state_ != State::connected) return;
      closeEngine();
      setState(State::disconnected);
      sid_.clear();
      disconnectStream_.add("io server disconnect");
      break;
    case PacketType::event: {
      if (state_ != State::connected) return;
      Event ev;
      ev.name = (*p.data)[0].get<std::string>();
      // The first element is the name, so ["move",3,4] calls the handlers of "move" with 3 and 4.
      // decodePacket() has made sure that the name is there and is a string.
      ev.args.assign(p.data->begin() + 1, p.data->end());
      if (p.id) {
        std::weak_ptr<Socket> weak = weak_from_this();
        long long id = *p.id;
        // Shared by all copies of the callback, so the event is acknowledged once even when
        // several handlers call it.
        auto sent = std::make_shared<bool>(false);
        ev.ack = [weak, id, sent](std::vector<Json> args) {
          auto self = weak.lock();
          if (!self || *sent || self->state_ != State::connected) return;
          *sent = true;
          Packet a;
          a.type = PacketType::ack;
          a.nsp = self->nsp_;
          a.id = id;
          a.data = Json(std::move(args));
          self->sendPacket(a);
        };
      }
      auto it = handlers_.find(ev.name);
      if (it == handlers_.end()) return;
      // Handlers may subscribe or unsubscribe while they run, which would upset iteration over the
      // live map. The copy holds shared pointers, so a handler that removes itself still exists
      // until it returns; the lookup below skips those removed meanwhile, and ones added now wait
      // for the next event.
      auto snapshot = it->second;
      for (auto& [hid, fn] : snapshot) {
        auto again = handlers_.find(ev.name);
        if (again == handlers_.end() || !again->second.count(hid)) continue;
        (*fn)(ev);
        if (state_ == State::disposed) return;
      }
      break;
    }
    case PacketType::ack: {
      auto it = acks_.find(*p.id);
      if (it == acks_.end()) return;
      auto fn = std::move(it->second);
      // Erased before the call, so a reply, the timeout and dispose() cannot settle the same wait
      // twice. A reply after the timeout finds no entry and is ignored.
      acks_.erase(it);
      fn(std::vector<Json>(p.data->begin(), p.data->end()));
      break;
    }
    case PacketType::binaryEvent:
    case PacketType::binaryAck: break;  // not supported; see the header
  }
}

void Socket::onEngineClose(const std::string& reason) {
  auto keep = shared_from_this();
  closeEngine();
  // While connecting, a lost transport counts as a failed attempt and is reported on the error
  // stream, not as a disconnect.
  if (state_ == State::connecting) {
    return failConnect({"transport error", reason, std::nullopt}, true);
  }
  if (state_ != State::connected) return;
  sid_.clear();
  setState(State::disconnected);
  disconnectStream_.add(reason);
  // The state is tested again because a disconnect listener may have called connect() or
  // dispose(); a retry would then undo that choice.
  if (state_ == State::disconnected && options_.reconnection) scheduleReconnect();
}

void Socket::failConnect(ConnectError err, bool reconnect) {
  auto keep = shared_from_this();
  timers_->connect.cancel();
  closeEngine();
  sid_.clear();
  setState(State::disconnected);
  errorStream_.add(err);
  if (state_ == State::disconnected && reconnect && options_.reconnection) scheduleReconnect();
}

// Doubles the delay per attempt, spreads it at random and caps it last, so the spread cannot
// exceed the maximum. With a delay of 1000 ms, factor 0.5 and maximum 5000, attempt 2 gives 4000,
// spread over 2000 to 6000 and cut to at most 5000.
std::chrono::milliseconds Socket::backoff(int attempt) {
  // The exponent stops at 20, which keeps the product finite however long the retries go on.
  double ms = static_cast<double>(options_.reconnectionDelay.count()) * std::pow(2.0, std::min(attempt, 20));
  double f = std::clamp(options_.randomizationFactor, 0.0, 1.0);
  if (f > 0) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<double> d(-f, f);
    ms += ms * d(rng);
  }
  ms = std::min(ms, static_cast<double>(options_.reconnectionDelayMax.count()));
  return std::chrono::milliseconds(static_cast<long long>(std::max(0.0, ms)));
}

void Socket::scheduleReconnect() {
  // A negative limit means no limit, and 0 means no retry. Once the limit is reached the socket
  // stays disconnected.
  if (options_.reconnectionAttempts >= 0 && reconnectAttempts_ >= options_.reconnectionAttempts) return;
  // The wait uses the count before it is raised, so the first retry waits the base delay while
  // listeners are told attempt 1.
  auto wait = backoff(reconnectAttempts_);
  ++reconnectAttempts_;
  setState(State::reconnectWait);
  std::weak_ptr<Socket> weak = weak_from_this();
  int attempt = reconnectAttempts_;
  timers_->reconnect.once(wait, [weak, attempt] {
    auto self = weak.lock();
    if (!self || self->state_ != State::reconnectWait) return;
    self->reconnectStream_.add(attempt);
    // An attempt listener may have called disconnect(), so the wait must still be on before
    // connecting.
    if (self->state_ == State::reconnectWait) self->connect();
  });
}

void Socket::sendPacket(const Packet& p) {
  if (engine_) engine_->send(encodePacket(p));
}

void Socket::flushBuffer() {
  auto pending = std::move(buffer_);
  buffer_.clear();
  // If a send ends the connection, the packets behind it go back into the buffer in their order
  // and wait for the next connect.
  for (auto& p : pending) {
    if (state_ != State::connected) {
      buffer_.push_back(std::move(p));
      continue;
    }
    sendPacket(p);
  }
}

void Socket::emit(const std::string& event, std::vector<Json> args) {
  if (state_ == State::disposed) return;
  Packet p;
  p.type = PacketType::event;
  p.nsp = nsp_;
  Json data = Json::array({event});
  for (auto& a : args) data.push_back(std::move(a));
  p.data = std::move(data);
  if (state_ == State::connected) return sendPacket(p);
  if (options_.maxBufferedEmits == 0) return;
  // The oldest emit makes room: with a limit of 2 and a, b waiting, adding c leaves b, c.
  if (buffer_.size() >= options_.maxBufferedEmits) buffer_.erase(buffer_.begin());
  buffer_.push_back(std::move(p));
}

async::Task<std::vector<Json>> Socket::emitWithAck(std::string event, std::vector<Json> args,
                                                   std::chrono::milliseconds timeout) {
  if (state_ == State::disposed) throw SocketError("socket disposed");
  async::Completer<std::vector<Json>> done;
  long long id = nextAckId_++;
  // Shared because the ack callback cancels the timer when a reply comes or the socket is
  // disposed.
  auto timer = std::make_shared<async::Timer>();
  acks_[id] = [done, timer](std::optional<std::vector<Json>> r) mutable {
    timer->cancel();
    if (r) done.complete(std::move(*r));
    else done.failWith(SocketError("no acknowledgement"));
  };
  std::weak_ptr<Socket> weak = weak_from_this();
  // The time starts with the call, so time spent in the buffer counts. It also ends the wait of a
  // packet that was pushed out of the buffer.
  timer->once(timeout, [weak, id] {
    auto self = weak.lock();
    if (!self) return;
    auto it = self->acks_.find(id);
    if (it == self->acks_.end()) return;
    auto fn = std::move(it->second);
    self->acks_.erase(it);
    fn(std::nullopt);
  });
  Packet p;
  p.type = PacketType::event;
  p.nsp = nsp_;
  p.id = id;
  Json data = Json::array({event});
  for (auto& a : args) data.push_back(std::move(a));
  p.data = std::move(data);
  if (state_ == State::connected) sendPacket(p);
  else {
    // At least one slot is used even when the limit is 0, where emit() drops its packet, because a
    // caller is waiting for this one.
    if (buffer_.size() >= std::max<std::size_t>(options_.maxBufferedEmits, 1)) buffer_.erase(buffer_.begin());
    buffer_.push_back(std::move(p));
  }
  // From here on the coroutine touches only its own frame, so the socket may be destroyed during
  // the wait; its dispose() then fails the completer.
  co_return co_await done;
}

async::Task<void> Socket::connectAsync() {
  if (state_ == State::connected) co_return;
  if (state_ == State::disposed) throw SocketError("socket disposed");
  async::Completer<void> done;
  // Both listeners are in place before connect(), so an immediate failure is not missed. During an
  // attempt already running connect() returns at once and this waits for that attempt. The first
  // failure ends the wait, even if a retry follows.
  auto ok = onConnect([done]() mutable { done.complete(); });
  auto bad = onConnectError([done](const ConnectError& e) mutable {
    done.failWith(SocketError(e.kind + (e.message.empty() ? "" : ": " + e.message)));
  });
  connect();
  co_await done;
}

void Socket::disconnect() {
  if (state_ == State::disposed) return;
  auto keep = shared_from_this();
  timers_->connect.cancel();
  timers_->reconnect.cancel();
  // Only a connected socket has a session to end: others send no DISCONNECT and tell no listener.
  // Buffered emits and waiting acks are kept for a later connect().
  bool wasConnected = state_ == State::connected;
  if (wasConnected) {
    Packet p;
    p.type = PacketType::disconnect;
    p.nsp = nsp_;
    sendPacket(p);
  }
  closeEngine();
  sid_.clear();
  setState(State::disconnected);
  if (wasConnected) disconnectStream_.add("io client disconnect");
}

void Socket::dispose() {
  if (state_ == State::disposed) return;
  if (timers_) {
    timers_->connect.cancel();
    timers_->reconnect.cancel();
  }
  if (state_ == State::connected) {
    Packet p;
    p.type = PacketType::disconnect;
    p.nsp = nsp_;
    sendPacket(p);
  }
  closeEngine();
  sid_.clear();
  // Set before the waiting acks are failed, so code they reach finds the socket disposed: emit()
  // and connect() return, emitWithAck() throws.
  state_ = State::disposed;
  buffer_.clear();
  handlers_.clear();
  // Moved out first, so that a callback reaching back into the socket cannot change the map being
  // walked.
  auto acks = std::move(acks_);
  acks_.clear();
  for (auto& [id, fn] : acks) fn(std::nullopt);
}

async::Subscription Socket::on(const std::string& event, Handler handler) {
  auto id = nextHandler_++;
  handlers_[event][id] = std::make_shared<Handler>(std::move(handler));
  std::weak_ptr<Socket> weak = weak_from_this();
  // The subscription holds the socket weakly and may outlive it; cancelling then does nothing. The
  // last handler of an event takes the event's entry with it, so unused names do not pile up.
  return async::Subscription([weak, event, id] {
    if (auto s = weak.lock()) {
      auto it = s->handlers_.find(event);
      if (it != s->handlers_.end()) {
        it->second.erase(id);
        if (it->second.empty()) s->handlers_.erase(it);
      }
    }
  });
}

async::Subscription Socket::onConnect(std::function<void()> fn) {
  return connectStream_.listen([fn = std::move(fn)](const int&) { fn(); });
}
async::Subscription Socket::onDisconnect(std::function<void(const std::string&)> fn) {
  return disconnectStream_.listen(std::move(fn));
}
async::Subscription Socket::onConnectError(std::function<void(const ConnectError&)> fn) {
  return errorStream_.listen(std::move(fn));
}
async::Subscription Socket::onReconnectAttempt(std::function<void(int)> fn) {
  return reconnectStream_.listen(std::move(fn));
}

}  // namespace sorvani::socketio
