/*
 * Runs one Engine.IO connection over libsoup, by long-polling, by WebSocket, or by polling that
 * moves to WebSocket. On the polling side one GET at a time brings packets in and one POST at a
 * time empties the outbox; both go through the same chunked, size-limited body reader. Packets
 * from either transport meet in onPacket, and the handshake packet opens the connection and may
 * start a WebSocket probe. The state moves from idle through opening and open to closed and never
 * back, so an engine serves one connection. Callbacks run on the main loop and may close or
 * release the engine, so the state is checked again after them.
 */
#include "engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace sorvani::socketio {

namespace {

std::string escape(const std::string& s) {
  // FALSE has bytes outside ASCII escaped too. The returned string belongs to the caller, hence
  // the copy and g_free.
  char* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
  std::string out(e);
  g_free(e);
  return out;
}

bool cancelled(GError* e) { return e && g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

Engine::Engine(EngineConfig config, EngineCallbacks callbacks)
    : config_(std::move(config)), cb_(std::move(callbacks)) {}

// Callbacks are dropped first so none runs on a half-destroyed engine. No shared_ptr can be made
// any more, so the path through close() must not use shared_from_this.
Engine::~Engine() {
  cb_ = {};
  if (state_ != St::closed && state_ != St::idle) close();
  releaseWs();
  if (cancel_) {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }
  if (session_) {
    // An abort would also kill the last POST that close() sent, which carries the close packet.
    if (!finalPost_) soup_session_abort(session_);
    g_object_unref(session_);
  }
}

std::string Engine::transportName() const {
  if (state_ != St::open) return {};
  return wsActive_ ? "websocket" : "polling";
}

std::string Engine::url(bool websocket) const {
  std::string base = config_.base;
  if (websocket) {
    if (base.rfind("https:", 0) == 0) base = "wss:" + base.substr(6);
    else if (base.rfind("http:", 0) == 0) base = "ws:" + base.substr(5);
  }
  std::string u = base + config_.path + "?EIO=4&transport=" + (websocket ? "websocket" : "polling");
  // The session id is empty until the handshake is read; without it the server takes the request
  // as a new session.
  if (!hs_.sid.empty()) u += "&sid=" + escape(hs_.sid);
  for (const auto& [k, v] : config_.query) u += "&" + escape(k) + "=" + escape(v);
  return u;
}

void Engine::open() {
  if (state_ != St::idle) return;
  state_ = St::opening;
  session_ = soup_session_new();
  cancel_ = g_cancellable_new();
  if (config_.pollingFirst) startPolling();
  else openWebSocket(false);
}

void Engine::startPolling() { poll(); }

void Engine::poll() {
  // The next GET starts only when the last one has ended. None starts during an upgrade, which
  // waits for polling to go quiet.
  if (state_ == St::closed || pollInFlight_ || wsActive_ || upgrading_) return;
  SoupMessage* msg = soup_message_new("GET", url(false).c_str());
  if (!msg) return fail("transport error");
  for (const auto& [k, v] : config_.headers)
    soup_message_headers_replace(soup_message_get_request_headers(msg), k.c_str(), v.c_str());
  pollInFlight_ = true;
  sendAndRead(msg, pollCap(), cancel_,
              [](Engine& self, BodyEnd end, guint status, std::string body) { self.onPollAnswer(end, status, body); });
}

// With the default maxPayload this is 1000000 + 64 = 1000064 bytes, and pollCap is 2000128. A
// smaller maxPayload does not lower it.
std::size_t Engine::messageCap() const { return std::max<std::size_t>(hs_.maxPayload, 1000000) + 64; }

// A poll answer may hold several packets, each up to the payload limit.
std::size_t Engine::pollCap() const { return messageCap() * 2; }

// State of one request, handed through the GLib callbacks as a raw pointer. It holds the engine
// weakly, so a running request does not keep the engine alive, and it owns its references to the
// message, stream and cancellable. Each path must end in finishBody, which deletes it.
struct Engine::BodyRead {
  std::weak_ptr<Engine> engine;
  SoupMessage* msg = nullptr;
  GInputStream* stream = nullptr;
  GCancellable* cancel = nullptr;
  std::size_t cap = 0;
  std::string body;
  std::function<void(Engine&, BodyEnd, guint, std::string)> done;
  ~BodyRead() {
    if (stream) g_object_unref(stream);
    if (cancel) g_object_unref(cancel);
    g_object_unref(msg);
  }
};

void Engine::sendAndRead(SoupMessage* msg, std::size_t cap, GCancellable* cancel,
                         std::function<void(Engine&, BodyEnd, guint, std::string)> done) {
  auto* read = new BodyRead;
  read->engine = weak_from_this();
  read->msg = msg;
  read->cancel = cancel ? G_CANCELLABLE(g_object_ref(cancel)) : nullptr;
  read->cap = cap;
  read->done = std::move(done);
  soup_session_send_async(session_, msg, G_PRIORITY_DEFAULT, cancel, &Engine::bodySent, read);
}

void Engine::bodySent(GObject* src, GAsyncResult* res, gpointer data) {
  auto* read = static_cast<BodyRead*>(data);
  GError* err = nullptr;
  read->stream = soup_session_send_finish(SOUP_SESSION(src), res, &err);
  if (err) {
    bool wasCancelled = cancelled(err);
    g_error_free(err);
    return finishBody(read, wasCancelled ? BodyEnd::cancelled : BodyEnd::failed);
  }
  // A declared length past the limit ends the answer before any of it is read.
  SoupMessageHeaders* h = soup_message_get_response_headers(read->msg);
  // A chunked answer declares no length and passes here; bodyRead counts its bytes as they come.
  if (soup_message_headers_get_encoding(h) == SOUP_ENCODING_CONTENT_LENGTH &&
      static_cast<std::uint64_t>(soup_message_headers_get_content_length(h)) > read->cap)
    return finishBody(read, BodyEnd::tooLarge);
  readBodyChunk(read);
}

void Engine::readBodyChunk(BodyRead* read) {
  // The last POST of close() has no cancellable, so its answer is still read after the engine is
  // gone. Other reads stop here.
  if (read->engine.expired() && read->cancel) return finishBody(read, BodyEnd::cancelled);
  g_input_stream_read_bytes_async(read->stream, 64 * 1024, G_PRIORITY_DEFAULT, read->cancel, &Engine::bodyRead, read);
}

void Engine::bodyRead(GObject* src, GAsyncResult* res, gpointer data) {
  auto* read = static_cast<BodyRead*>(data);
  GError* err = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &err);
  if (err) {
    bool wasCancelled = cancelled(err);
    g_error_free(err);
    if (bytes) g_bytes_unref(bytes);
    return finishBody(read, wasCancelled ? BodyEnd::cancelled : BodyEnd::failed);
  }
  gsize n = 0;
  const auto* p = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &n)) : nullptr;
  // A read of zero bytes without an error is the end of the stream.
  if (n == 0) {
    if (bytes) g_bytes_unref(bytes);
    return finishBody(read, BodyEnd::complete);
  }
  // Compares with the room left, without underflow: with a cap of 4096 and 4000 bytes held, a
  // chunk of 96 fits and one of 97 is over.
  bool over = n > read->cap - std::min(read->cap, read->body.size());
  if (!over) read->body.append(p, n);
  g_bytes_unref(bytes);
  if (over) return finishBody(read, BodyEnd::tooLarge);
  // One chunk per turn of the main loop, so an answer that never ends cannot hold it.
  readBodyChunk(read);
}

void Engine::finishBody(BodyRead* raw, BodyEnd end) {
  std::unique_ptr<BodyRead> read(raw);
  // The locked pointer keeps the engine alive while `done` runs. With the engine gone, or no
  // `done` given, the result is dropped.
  auto self = read->engine.lock();
  if (!self || !read->done) return;
  guint status = soup_message_get_status(read->msg);
  auto done = std::move(read->done);
  std::string body = std::move(read->body);
  read.reset();  // the stream is let go before anything new starts
  done(*self, end, status, std::move(body));
}

void Engine::onPollAnswer(BodyEnd end, guint status, const std::string& body) {
  if (end == BodyEnd::cancelled || state_ == St::closed) return;
  pollInFlight_ = false;
  if (end == BodyEnd::tooLarge) return fail("protocol error");
  if (end == BodyEnd::failed || status != 200) return fail("transport error");
  auto keep = shared_from_this();
  onPollBody(body);
  if (state_ == St::closed) return;
  // The upgrade was waiting for this GET to end; polling again would hold it up.
  if (upgrading_) return maybeFinishUpgrade();
  poll();
}

void Engine::onPollBody(const std::string& body) {
  if (body.size() > pollCap()) return fail("protocol error");
  std::vector<EnginePacket> packets;
  try {
    packets = decodePayload(body);
  } catch (const ProtocolError&) {
    return fail("protocol error");
  }
  auto keep = shared_from_this();
  for (const auto& p : packets) {
    // An earlier packet of the same body may have closed the engine, and the rest is then dropped.
    if (state_ == St::closed) return;
    onPacket(p);
  }
}

void Engine::flushPolling() {
  // Packets queued while a POST is on its way stay in the outbox until onPostAnswer calls again.
  // This keeps them in order. During an upgrade they wait for maybeFinishUpgrade.
  if (state_ != St::open || postInFlight_ || outbox_.empty() || wsActive_ || upgrading_) return;
  std::string body;
  for (std::size_t i = 0; i < outbox_.size(); ++i) {
    if (i) body += '\x1e';
    body += outbox_[i];
  }
  outbox_.clear();
  SoupMessage* msg = soup_message_new("POST", url(false).c_str());
  if (!msg) return fail("transport error");
  for (const auto& [k, v] : config_.headers)
    soup_message_headers_replace(soup_message_get_request_headers(msg), k.c_str(), v.c_str());
  GBytes* b = g_bytes_new(body.data(), body.size());
  soup_message_set_request_body_from_bytes(msg, "text/plain;charset=UTF-8", b);
  g_bytes_unref(b);
  postInFlight_ = true;
  // The answer to a POST is a short "ok".
  sendAndRead(msg, 4096, cancel_,
              [](Engine& self, BodyEnd end, guint status, std::string) { self.onPostAnswer(end, status); });
}

void Engine::onPostAnswer(BodyEnd end, guint status) {
  if (end == BodyEnd::cancelled || state_ == St::closed) return;
  postInFlight_ = false;
  if (end != BodyEnd::complete || status != 200) return fail("transport error");
  if (upgrading_) return maybeFinishUpgrade();
  flushPolling();
}

void Engine::onPacket(const EnginePacket& p) {
  switch (p.type) {
    case EngineType::open:
      if (state_ == St::opening) onHandshake(p.data);
      break;
    case EngineType::ping:
      // The server sends the pings in protocol 4, so each one proves the link is alive and
      // restarts the wait.
      resetPingTimer();
      if (wsActive_) writeWs(encodeEngine({EngineType::pong, p.data}));
      else {
        outbox_.push_back(encodeEngine({EngineType::pong, p.data}));
        flushPolling();
      }
      break;
    case EngineType::message:
      if (state_ == St::open && cb_.message) cb_.message(p.data);
      break;
    case EngineType::close: fail("transport close"); break;
    default: break;
  }
}

void Engine::onHandshake(const std::string& data) {
  try {
    hs_ = parseHandshake(data, config_.maxJsonDepth);
  } catch (const ProtocolError&) {
    return fail("protocol error");
  }
  // Set before the open callback, because send() drops messages in any other state.
  state_ = St::open;
  if (ws_) ws_->setMaxMessage(messageCap());
  resetPingTimer();
  auto keep = shared_from_this();
  if (cb_.open) cb_.open();
  if (state_ != St::open) return;
  if (!wsActive_ && config_.upgrade &&
      std::find(hs_.upgrades.begin(), hs_.upgrades.end(), "websocket") != hs_.upgrades.end())
    openWebSocket(true);
  flushPolling();
}

void Engine::resetPingTimer() {
  std::weak_ptr<Engine> weak = weak_from_this();
  // With the default handshake the wait is 25000 + 20000 = 45000 ms. The weak pointer keeps the
  // timer from holding the engine alive.
  pingTimer_.once(std::chrono::milliseconds(hs_.pingInterval + hs_.pingTimeout), [weak] {
    if (auto self = weak.lock()) self->fail("ping timeout");
  });
}

void Engine::openWebSocket(bool probe) {
  releaseWs();
  probing_ = probe;
  // The engine owns the WebSocket, so strong pointers in its callbacks would form a cycle and
  // neither would be freed.
  std::weak_ptr<Engine> weak = weak_from_this();
  WebSocketCallbacks cb;
  cb.open = [weak] {
    if (auto self = weak.lock()) self->onWsOpen();
  };
  cb.message = [weak](bool text, std::string data) {
    auto self = weak.lock();
    if (!self) return;
    if (!text) return self->fail("protocol error");
    self->onWsMessage(data);
  };
  cb.closed = [weak](const std::string& reason) {
    if (auto self = weak.lock()) self->onWsClosed(reason);
  };
  wsOpen_ = false;
  ws_ = std::make_shared<WebSocket>(url(true), config_.headers, messageCap(), std::move(cb));
  ws_->connect();
}

void Engine::onWsOpen() {
  if (state_ == St::closed) return releaseWs();
  wsOpen_ = true;
  if (probing_) writeWs(encodeEngine({EngineType::ping, "probe"}));
  else wsActive_ = true;  // websocket only: the open packet arrives next
}

void Engine::onWsMessage(const std::string& text) {
  auto keep = shared_from_this();
  if (probing_) {
    // "3" is the pong type, so this is the answer to the "probe" ping sent in onWsOpen. Polling
    // still carries the connection at this point.
    if (text == "3probe") {
      probing_ = false;
      upgrading_ = true;
      maybeFinishUpgrade();
    } else {  // a wrong answer: give up the upgrade
      probing_ = false;
      releaseWs();
    }
    return;
  }
  if (!wsActive_) return;
  EnginePacket p;
  try {
    p = decodeEngine(text);
  } catch (const ProtocolError&) {
    return fail("protocol error");
  }
  onPacket(p);
}

void Engine::maybeFinishUpgrade() {
  // Called after the probe answer and after each GET or POST that ends during the upgrade; the
  // last of them gets through. Switching with a request still running could lose or reorder
  // packets.
  if (!upgrading_ || pollInFlight_ || postInFlight_ || state_ != St::open || !ws_) return;
  upgrading_ = false;
  wsActive_ = true;
  // The upgrade packet must go first, as it tells the server to switch. The packets held back in
  // the outbox follow in order.
  writeWs(encodeEngine({EngineType::upgrade, ""}));
  auto pending = std::move(outbox_);
  outbox_.clear();
  for (auto& m : pending) writeWs(m);
}

void Engine::onWsClosed(const std::string& reason) {
  auto keep = shared_from_this();
  // Both flags are copied because releaseWs clears them.
  bool carried = wsActive_;
  bool opened = wsOpen_;
  releaseWs();
  if (carried) return fail(reason == "protocol error" ? reason : "transport close");
  if (!config_.pollingFirst) return fail(opened ? reason : "transport error");
  // A failed probe or upgrade: polling goes on.
  probing_ = false;
  // Only an answered probe had stopped the polling, so only then must it be started again. After a
  // failed probe the GET loop is still running.
  if (upgrading_) {
    upgrading_ = false;
    poll();
    flushPolling();
  }
}

void Engine::writeWs(const std::string& text) {
  if (ws_ && ws_->isOpen()) ws_->sendText(text);
}

void Engine::releaseWs() {
  wsActive_ = false;
  wsOpen_ = false;
  // ws_ is emptied before close(), so a call back into the engine from there finds no socket to
  // use or close twice.
  if (auto ws = std::move(ws_)) ws->close();
}

void Engine::send(std::string message) {
  if (state_ != St::open) return;
  std::string packet = encodeEngine({EngineType::message, std::move(message)});
  if (wsActive_) return writeWs(packet);
  outbox_.push_back(std::move(packet));
  flushPolling();
}

void Engine::fail(const std::string& reason) {
  if (state_ == St::closed) return;
  auto keep = shared_from_this();
  // Set first, so that calls arriving from the cancel, release or abort below return early and the
  // reason is reported once.
  state_ = St::closed;
  pingTimer_.cancel();
  if (cancel_) g_cancellable_cancel(cancel_);
  releaseWs();
  if (session_) soup_session_abort(session_);
  // The callback is moved out and the others cleared before it runs, since it may release the
  // owner's last pointer to this engine. `keep` holds the engine until the end.
  if (auto cb = std::move(cb_.close)) {
    cb_ = {};
    cb(reason);
  }
}

void Engine::close() {
  if (state_ == St::closed) return;
  bool wasOpen = state_ == St::open;
  state_ = St::closed;
  cb_ = {};
  pingTimer_.cancel();
  // Saved because releaseWs clears wsActive_. The close packet has to be written before that call,
  // while the socket is still there.
  bool onWs = wsActive_;
  if (wasOpen && onWs) writeWs(encodeEngine({EngineType::close, ""}));
  if (cancel_) g_cancellable_cancel(cancel_);
  releaseWs();
  if (wasOpen && !onWs && session_) {
    // Polling: one last POST with what is queued and the close packet, so the server lets
    // the session go at once. It runs on its own; the session lives until it ends.
    outbox_.push_back(encodeEngine({EngineType::close, ""}));
    std::string body;
    for (std::size_t i = 0; i < outbox_.size(); ++i) {
      if (i) body += '\x1e';
      body += outbox_[i];
    }
    outbox_.clear();
    if (SoupMessage* msg = soup_message_new("POST", url(false).c_str())) {
      GBytes* b = g_bytes_new(body.data(), body.size());
      soup_message_set_request_body_from_bytes(msg, "text/plain;charset=UTF-8", b);
      g_bytes_unref(b);
      // No cancellable is given, as cancel_ has just been cancelled and would end this request at
      // once. With no `done`, the answer is read and thrown away.
      sendAndRead(msg, 4096, nullptr, nullptr);
      finalPost_ = true;
      return;
    }
  }
  if (session_) soup_session_abort(session_);
}

}  // namespace sorvani::socketio
