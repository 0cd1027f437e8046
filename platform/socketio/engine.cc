#include "engine.h"

#include <algorithm>
#include <cstdio>

namespace sorvani::socketio {

namespace {

struct CallCtx {
  std::weak_ptr<Engine> engine;
  SoupMessage* msg;
  ~CallCtx() { g_object_unref(msg); }
};

std::string escape(const std::string& s) {
  char* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
  std::string out(e);
  g_free(e);
  return out;
}

bool cancelled(GError* e) { return e && g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

Engine::Engine(EngineConfig config, EngineCallbacks callbacks)
    : config_(std::move(config)), cb_(std::move(callbacks)) {}

Engine::~Engine() {
  cb_ = {};
  if (state_ != St::closed && state_ != St::idle) close();
  releaseWs();
  if (cancel_) {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }
  if (session_) {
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
  if (state_ == St::closed || pollInFlight_ || wsActive_ || upgrading_) return;
  SoupMessage* msg = soup_message_new("GET", url(false).c_str());
  if (!msg) return fail("transport error");
  for (const auto& [k, v] : config_.headers)
    soup_message_headers_replace(soup_message_get_request_headers(msg), k.c_str(), v.c_str());
  pollInFlight_ = true;
  soup_session_send_and_read_async(session_, msg, G_PRIORITY_DEFAULT, cancel_, &Engine::pollDone,
                                   new CallCtx{weak_from_this(), msg});
}

void Engine::pollDone(GObject* src, GAsyncResult* res, gpointer data) {
  std::unique_ptr<CallCtx> ctx(static_cast<CallCtx*>(data));
  GError* err = nullptr;
  GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(src), res, &err);
  auto self = ctx->engine.lock();
  if (!self || cancelled(err) || self->state_ == St::closed) {
    if (err) g_error_free(err);
    if (bytes) g_bytes_unref(bytes);
    return;
  }
  self->pollInFlight_ = false;
  guint status = soup_message_get_status(ctx->msg);
  if (err || status != 200) {
    if (err) g_error_free(err);
    if (bytes) g_bytes_unref(bytes);
    return self->fail("transport error");
  }
  gsize n = 0;
  auto* p = static_cast<const char*>(g_bytes_get_data(bytes, &n));
  std::string body(p ? p : "", n);
  g_bytes_unref(bytes);
  self->onPollBody(body);
  if (self->state_ == St::closed) return;
  if (self->upgrading_) return self->maybeFinishUpgrade();
  self->poll();
}

void Engine::onPollBody(const std::string& body) {
  if (hs_.maxPayload && body.size() > hs_.maxPayload * 2 + 64) return fail("protocol error");
  std::vector<EnginePacket> packets;
  try {
    packets = decodePayload(body);
  } catch (const ProtocolError&) {
    return fail("protocol error");
  }
  auto keep = shared_from_this();
  for (const auto& p : packets) {
    if (state_ == St::closed) return;
    onPacket(p);
  }
}

void Engine::flushPolling() {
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
  soup_session_send_and_read_async(session_, msg, G_PRIORITY_DEFAULT, cancel_, &Engine::postDone,
                                   new CallCtx{weak_from_this(), msg});
}

void Engine::postDone(GObject* src, GAsyncResult* res, gpointer data) {
  std::unique_ptr<CallCtx> ctx(static_cast<CallCtx*>(data));
  GError* err = nullptr;
  GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(src), res, &err);
  if (bytes) g_bytes_unref(bytes);
  auto self = ctx->engine.lock();
  bool wasCancelled = cancelled(err);
  bool failed = err || soup_message_get_status(ctx->msg) != 200;
  if (err) g_error_free(err);
  if (!self || wasCancelled || self->state_ == St::closed) return;
  self->postInFlight_ = false;
  if (failed) return self->fail("transport error");
  if (self->upgrading_) return self->maybeFinishUpgrade();
  self->flushPolling();
}

void Engine::onPacket(const EnginePacket& p) {
  switch (p.type) {
    case EngineType::open:
      if (state_ == St::opening) onHandshake(p.data);
      break;
    case EngineType::ping:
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
  state_ = St::open;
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
  pingTimer_.once(std::chrono::milliseconds(hs_.pingInterval + hs_.pingTimeout), [weak] {
    if (auto self = weak.lock()) self->fail("ping timeout");
  });
}

void Engine::openWebSocket(bool probe) {
  SoupMessage* msg = soup_message_new("GET", url(true).c_str());
  if (!msg) {
    if (probe) return;
    return fail("transport error");
  }
  for (const auto& [k, v] : config_.headers)
    soup_message_headers_replace(soup_message_get_request_headers(msg), k.c_str(), v.c_str());
  probing_ = probe;
  soup_session_websocket_connect_async(session_, msg, nullptr, nullptr, G_PRIORITY_DEFAULT, cancel_,
                                       &Engine::wsConnected, new CallCtx{weak_from_this(), msg});
}

void Engine::wsConnected(GObject* src, GAsyncResult* res, gpointer data) {
  std::unique_ptr<CallCtx> ctx(static_cast<CallCtx*>(data));
  GError* err = nullptr;
  SoupWebsocketConnection* ws = soup_session_websocket_connect_finish(SOUP_SESSION(src), res, &err);
  auto self = ctx->engine.lock();
  bool wasCancelled = cancelled(err);
  if (err) g_error_free(err);
  if (!self || wasCancelled || self->state_ == St::closed) {
    if (ws) {
      soup_websocket_connection_close(ws, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
      g_object_unref(ws);
    }
    return;
  }
  if (!ws) {
    if (self->probing_) {  // stay on polling
      self->probing_ = false;
      return;
    }
    return self->fail("transport error");
  }
  self->ws_ = ws;
  // Engine.IO enforces maxPayload itself; give the frame reader a matching ceiling.
  soup_websocket_connection_set_max_incoming_payload_size(ws, std::max<guint64>(self->hs_.maxPayload, 1000000) + 64);
  soup_websocket_connection_set_keepalive_interval(ws, 0);
  g_signal_connect(ws, "message", G_CALLBACK(&Engine::wsMessage), self.get());
  g_signal_connect(ws, "closed", G_CALLBACK(&Engine::wsClosed), self.get());
  if (self->probing_) self->writeWs(encodeEngine({EngineType::ping, "probe"}));
  else self->wsActive_ = true;  // websocket only: the open packet arrives next
}

void Engine::wsMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  auto* self = static_cast<Engine*>(data);
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return self->fail("protocol error");
  gsize n = 0;
  auto* p = static_cast<const char*>(g_bytes_get_data(message, &n));
  self->onWsMessage(std::string(p ? p : "", n));
}

void Engine::onWsMessage(const std::string& text) {
  auto keep = shared_from_this();
  if (probing_) {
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
  if (!upgrading_ || pollInFlight_ || postInFlight_ || state_ != St::open || !ws_) return;
  upgrading_ = false;
  wsActive_ = true;
  writeWs(encodeEngine({EngineType::upgrade, ""}));
  auto pending = std::move(outbox_);
  outbox_.clear();
  for (auto& m : pending) writeWs(m);
}

void Engine::wsClosed(SoupWebsocketConnection*, gpointer data) {
  auto* self = static_cast<Engine*>(data);
  self->onWsClosed();
}

void Engine::onWsClosed() {
  auto keep = shared_from_this();
  bool carried = wsActive_;
  releaseWs();
  if (carried || !config_.pollingFirst) return fail("transport close");
  // A failed probe or upgrade: polling goes on.
  probing_ = false;
  if (upgrading_) {
    upgrading_ = false;
    poll();
    flushPolling();
  }
}

void Engine::writeWs(const std::string& text) {
  if (!ws_ || soup_websocket_connection_get_state(ws_) != SOUP_WEBSOCKET_STATE_OPEN) return;
  soup_websocket_connection_send_text(ws_, text.c_str());
}

void Engine::releaseWs() {
  if (!ws_) return;
  SoupWebsocketConnection* ws = ws_;
  ws_ = nullptr;
  wsActive_ = false;
  g_signal_handlers_disconnect_by_data(ws, this);
  if (soup_websocket_connection_get_state(ws) == SOUP_WEBSOCKET_STATE_OPEN)
    soup_websocket_connection_close(ws, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  g_object_unref(ws);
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
  state_ = St::closed;
  pingTimer_.cancel();
  if (cancel_) g_cancellable_cancel(cancel_);
  releaseWs();
  if (session_) soup_session_abort(session_);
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
      soup_session_send_and_read_async(session_, msg, G_PRIORITY_DEFAULT, nullptr, &Engine::postDone,
                                       new CallCtx{std::weak_ptr<Engine>(), msg});
      finalPost_ = true;
      return;
    }
  }
  if (session_) soup_session_abort(session_);
}

}  // namespace sorvani::socketio
