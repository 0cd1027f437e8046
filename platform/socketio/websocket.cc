/*
 * Speaks the client side of the WebSocket protocol over GLib's asynchronous streams. connect()
 * queues the HTTP upgrade request, connected() sends it and starts a read loop, and received bytes
 * gather in in_ until onUpgradeBytes() accepts the reply and onFrameBytes() takes the frames.
 * Outgoing frames queue in out_ and leave one write at a time. The state moves from idle towards
 * closed and does not go back, so an object serves one connection. Failures end in fail(), which
 * reports once, while close() by the owner reports nothing.
 */
#include "websocket.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace sorvani::socketio {

namespace {

// The fixed text that the WebSocket standard has both sides append to the key before hashing.
constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string lower(std::string s) {
  // The parameter is unsigned because tolower() is undefined for negative values, which a plain
  // char above 0x7f may have.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Compares whole comma-separated entries without regard to case; the token itself must be given in
// lower case. "keep-alive, Upgrade" contains "upgrade", but "upgrade-x" does not.
bool hasToken(const std::string& list, const std::string& token) {
  std::size_t start = 0;
  while (start <= list.size()) {
    auto comma = list.find(',', start);
    std::string part = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (lower(part) == token) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// A line break in a value would end the header line early and begin another.
bool headerSafe(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

bool cancelledError(GError* e) { return e && g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

// Gives the answer the server must return for a key: the base64 form of the SHA-1 of key and GUID,
// 28 characters for the 20 digest bytes.
std::string webSocketAccept(const std::string& key) {
  std::string input = key + kAcceptGuid;
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA1);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(input.data()), static_cast<gssize>(input.size()));
  guint8 digest[20];
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, length);
  std::string out(b64);
  g_free(b64);
  return out;
}

// Travels as user data through each asynchronous call; the callback takes it back into a
// unique_ptr, which frees it on every return. The weak pointer lets the socket go while a call is
// pending.
struct WebSocket::Ctx {
  std::weak_ptr<WebSocket> self;
  std::string data;  // what a write sends; it owns its bytes
};

WebSocket::WebSocket(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::size_t maxMessage,
                     WebSocketCallbacks callbacks)
    : url_(std::move(url)), headers_(std::move(headers)), maxMessage_(maxMessage), cb_(std::move(callbacks)) {}

WebSocket::~WebSocket() {
  // The callbacks go first, so nothing is reported from a dying object. shutdown() is used here
  // because fail() needs shared_from_this().
  cb_ = {};
  if (cancel_) {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }
  shutdown();
  if (client_) g_object_unref(client_);
}

void WebSocket::connect() {
  if (state_ != St::idle) return;
  GError* err = nullptr;
  // The encoded flag keeps percent escapes in path and query as they were, since both go straight
  // into the request line.
  GUri* uri = g_uri_parse(url_.c_str(), G_URI_FLAGS_ENCODED, &err);
  if (!uri) {
    if (err) g_error_free(err);
    return fail("transport error");
  }
  std::string scheme = lower(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  int port = g_uri_get_port(uri);
  std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  if (path.empty()) path = "/";
  if (const char* q = g_uri_get_query(uri)) path += std::string("?") + q;
  g_uri_unref(uri);
  if ((scheme != "ws" && scheme != "wss") || host.empty() || !headerSafe(path)) return fail("transport error");
  bool tls = scheme == "wss";
  std::string hostHeader = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port > 0) hostHeader += ":" + std::to_string(port);

  // Four 32-bit values make the 16 bytes the standard asks for in the key, 24 characters in
  // base64. key_ is kept to check the reply.
  guint32 raw[4];
  for (auto& r : raw) r = g_random_int();
  gchar* key = g_base64_encode(reinterpret_cast<const guchar*>(raw), sizeof raw);
  key_ = key;
  g_free(key);

  std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_ +
                        "\r\nSec-WebSocket-Version: 13\r\n";
  for (const auto& [k, v] : headers_) {
    // A header that cannot be written on one line is left out, and the connection goes on without
    // it.
    if (k.empty() || !headerSafe(k) || !headerSafe(v)) continue;
    request += k + ": " + v + "\r\n";
  }
  request += "\r\n";
  // The request waits in out_ like a frame; flush() does nothing until connected() has set conn_.
  out_.push_back(std::move(request));

  state_ = St::connecting;
  cancel_ = g_cancellable_new();
  client_ = g_socket_client_new();
  g_socket_client_set_tls(client_, tls);
  g_socket_client_connect_to_uri_async(client_, url_.c_str(), tls ? 443 : 80, cancel_, &WebSocket::connected,
                                       new Ctx{weak_from_this(), {}});
}

void WebSocket::connected(GObject* src, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Ctx> ctx(static_cast<Ctx*>(data));
  GError* err = nullptr;
  GSocketConnection* conn = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(src), res, &err);
  auto self = ctx->self.lock();
  bool wasCancelled = cancelledError(err);
  if (err) g_error_free(err);
  // The owner may have left or closed while the connection was being made. Nobody else holds the
  // new connection then, so it has to be closed and released here.
  if (!self || wasCancelled || self->state_ != St::connecting) {
    if (conn) {
      g_io_stream_close_async(G_IO_STREAM(conn), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
      g_object_unref(conn);
    }
    return;
  }
  if (!conn) return self->fail("transport error");
  // conn_ takes over the reference returned by the finish call; shutdown() gives it back.
  self->conn_ = G_IO_STREAM(conn);
  self->state_ = St::upgrading;
  self->flush();
  self->readMore();
}

void WebSocket::readMore() {
  if (!conn_ || (state_ != St::upgrading && state_ != St::open)) return;
  g_input_stream_read_bytes_async(g_io_stream_get_input_stream(conn_), kReadChunk, G_PRIORITY_DEFAULT, cancel_,
                                  &WebSocket::readDone, new Ctx{weak_from_this(), {}});
}

void WebSocket::readDone(GObject* src, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Ctx> ctx(static_cast<Ctx*>(data));
  GError* err = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &err);
  // Locked for the rest of the function, so the object outlives callbacks that drop it before
  // readMore() runs.
  auto self = ctx->self.lock();
  bool wasCancelled = cancelledError(err);
  if (err) g_error_free(err);
  gsize n = 0;
  const char* p = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &n)) : nullptr;
  if (self && !wasCancelled && p && n > 0) self->in_.append(p, n);
  if (bytes) g_bytes_unref(bytes);
  if (!self || wasCancelled || (self->state_ != St::upgrading && self->state_ != St::open)) return;
  // A read of zero bytes means the peer closed the stream. The reason differs by phase: before the
  // upgrade it counts as a failure to connect.
  if (!p || n == 0) return self->fail(self->state_ == St::open ? "transport close" : "transport error");
  if (self->state_ == St::upgrading) self->onUpgradeBytes();
  else self->onFrameBytes();
  // One chunk per turn of the main loop: a peer that never stops cannot hold the loop.
  self->readMore();
}

void WebSocket::onUpgradeBytes() {
  auto end = in_.find("\r\n\r\n");
  if (end == std::string::npos) {
    // Limits what is kept while the blank line that ends the head has not come.
    if (in_.size() > kMaxResponseHead) fail("transport error");
    return;
  }
  std::string head = in_.substr(0, end);
  // Frames may arrive in the same read as the head; they stay in in_ and are handled at the end of
  // this function.
  in_.erase(0, end + 4);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    auto eol = head.find("\r\n", start);
    lines.push_back(head.substr(start, eol == std::string::npos ? std::string::npos : eol - start));
    if (eol == std::string::npos) break;
    start = eol + 2;
  }
  const std::string& status = lines.front();
  // The prefix is 12 characters long and must be followed by a space or the end, so a status such
  // as 1010 is refused.
  bool switching = status.rfind("HTTP/1.1 101", 0) == 0 && (status.size() == 12 || status[12] == ' ');
  std::map<std::string, std::string> h;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto colon = lines[i].find(':');
    if (colon == std::string::npos) continue;
    std::string name = lower(trim(lines[i].substr(0, colon)));
    std::string value = trim(lines[i].substr(colon + 1));
    // Repeated headers are joined as a list: Connection lines "keep-alive" and "Upgrade" become
    // "keep-alive, Upgrade", which hasToken() can search.
    h[name] = h.count(name) ? h[name] + ", " + value : value;
  }
  // The accept value must match this request's key exactly. An extension in the reply is refused
  // because none was asked for and takeFrame() would not understand its frames.
  bool ok = switching && hasToken(h["upgrade"], "websocket") && hasToken(h["connection"], "upgrade") &&
            h["sec-websocket-accept"] == webSocketAccept(key_) && h["sec-websocket-extensions"].empty();
  if (!ok) return fail("transport error");
  // Open before the callback runs, so that the callback can already call sendText().
  state_ = St::open;
  auto keep = shared_from_this();
  if (cb_.open) cb_.open();
  if (state_ == St::open && !in_.empty()) onFrameBytes();
}

void WebSocket::onFrameBytes() {
  auto keep = shared_from_this();
  std::size_t at = 0;
  while (state_ == St::open && takeFrame(at)) {
  }
  // The used bytes are removed once after the loop, not per frame, which avoids shifting the
  // buffer for every small frame. The start of an incomplete frame stays for the next read.
  if (state_ == St::open) in_.erase(0, at);
}

// Takes one whole frame at `at` when it is there; false when more bytes are needed or the
// connection ended.
bool WebSocket::takeFrame(std::size_t& at) {
  // Nothing is consumed until the frame is complete: each false for missing bytes leaves `at`
  // alone, and the header is read again next time. Bytes 0x81 0x05 announce a final text frame
  // with 5 payload bytes, 7 in total.
  const std::size_t avail = in_.size() - at;
  if (avail < 2) return false;
  const auto b0 = static_cast<unsigned char>(in_[at]);
  const auto b1 = static_cast<unsigned char>(in_[at + 1]);
  const bool fin = b0 & 0x80;
  const int opcode = b0 & 0x0f;
  std::size_t head = 2;
  std::uint64_t len = b1 & 0x7f;
  // Servers never mask, and no extension was agreed, so the reserved bits stay clear.
  if ((b0 & 0x70) || (b1 & 0x80)) {
    fail("protocol error");
    return false;
  }
  // 126 and 127 are not lengths but say that 2 or 8 big-endian bytes follow: 0x01 0x00 after 126
  // means 256.
  if (len == 126) {
    if (avail < 4) return false;
    len = (std::uint64_t(static_cast<unsigned char>(in_[at + 2])) << 8) | static_cast<unsigned char>(in_[at + 3]);
    head = 4;
  } else if (len == 127) {
    if (avail < 10) return false;
    len = 0;
    for (int i = 0; i < 8; ++i) len = (len << 8) | static_cast<unsigned char>(in_[at + 2 + i]);
    head = 10;
  }
  const bool control = opcode & 0x08;
  if (control) {
    // Control frames may come between the parts of a message, so they must be whole and short, and
    // they leave message_ untouched.
    if (!fin || len > 125 || opcode > 0x0a) {
      fail("protocol error");
      return false;
    }
  } else {
    const bool continuation = opcode == 0;
    // messageOpcode_ is 0 when no message is under way. A continuation needs one under way, and a
    // new text or binary frame needs there to be none.
    const bool valid = opcode <= 2 && continuation == (messageOpcode_ != 0);
    // The message as assembled so far plus this frame: refused before its payload is read.
    const bool tooLarge = len > maxMessage_ || message_.size() > maxMessage_ - len;
    if (!valid || tooLarge) {
      fail("protocol error");
      return false;
    }
  }
  if (avail - head < len) return false;
  std::string payload = in_.substr(at + head, static_cast<std::size_t>(len));
  at += head + static_cast<std::size_t>(len);

  if (control) {
    if (opcode == 0x09) {
      queueFrame(0x0a, payload);
    } else if (opcode == 0x08) {
      // The callback is taken out before cb_ is cleared, so the close is reported once and no
      // message can follow it.
      auto closed = std::move(cb_.closed);
      cb_ = {};
      state_ = St::closing;
      if (cancel_) g_cancellable_cancel(cancel_);
      if (!closeQueued_) {
        closeQueued_ = true;
        // The first two payload bytes hold the peer's status code, which is sent back; an empty
        // close gets an empty answer. writeDone() ends the connection once the queue has drained.
        queueFrame(0x08, payload.substr(0, 2));
      }
      if (closed) closed("transport close");
      return false;
    }
    return true;
  }
  if (opcode != 0) messageOpcode_ = opcode;
  message_ += payload;
  if (!fin) return true;
  std::string whole = std::move(message_);
  message_.clear();
  const bool text = messageOpcode_ == 1;
  messageOpcode_ = 0;
  // Checked on the whole message because a character may be split between two frames.
  if (text && !g_utf8_validate_len(whole.data(), whole.size(), nullptr)) {
    fail("protocol error");
    return false;
  }
  if (cb_.message) cb_.message(text, std::move(whole));
  // The message callback may have closed the socket; the frames behind it are then left alone.
  return state_ == St::open;
}

void WebSocket::queueFrame(int opcode, const std::string& payload) {
  std::string f;
  // 14 is the largest header: 2 bytes, 8 of extended length and 4 of mask.
  f.reserve(payload.size() + 14);
  f.push_back(static_cast<char>(0x80 | opcode));
  const std::size_t n = payload.size();
  // Uses the shortest length form that fits. A payload of 300 bytes gives 0xfe, 0x01, 0x2c: the
  // mask bit with 126, then 300 in two bytes.
  if (n < 126) {
    f.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 0xffff) {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n & 0xff));
  } else {
    f.push_back(static_cast<char>(0x80 | 127));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xff));
  }
  // The standard requires a client to mask each frame with a fresh value, which the server undoes
  // with the same XOR.
  guint32 m = g_random_int();
  unsigned char mask[4] = {static_cast<unsigned char>(m >> 24), static_cast<unsigned char>(m >> 16),
                           static_cast<unsigned char>(m >> 8), static_cast<unsigned char>(m)};
  f.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  out_.push_back(std::move(f));
  flush();
}

void WebSocket::sendText(const std::string& text) {
  if (state_ != St::open) return;
  queueFrame(0x01, text);
}

void WebSocket::flush() {
  // A GLib output stream takes one operation at a time, so the rest wait in out_ until writeDone()
  // calls again.
  if (writing_ || out_.empty() || !conn_) return;
  auto* ctx = new Ctx{weak_from_this(), std::move(out_.front())};
  out_.pop_front();
  writing_ = true;
  // No cancellable is passed: close() cancels the pending read, and the close frame must still go
  // out. The context owns the bytes because GLib reads them until the write finishes.
  g_output_stream_write_all_async(g_io_stream_get_output_stream(conn_), ctx->data.data(), ctx->data.size(),
                                  G_PRIORITY_DEFAULT, nullptr, &WebSocket::writeDone, ctx);
}

void WebSocket::writeDone(GObject* src, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Ctx> ctx(static_cast<Ctx*>(data));
  GError* err = nullptr;
  bool ok = g_output_stream_write_all_finish(G_OUTPUT_STREAM(src), res, nullptr, &err);
  if (err) g_error_free(err);
  auto self = ctx->self.lock();
  if (!self) return;
  self->writing_ = false;
  if (!ok) {
    // While closing, a failed write is no news to the owner, so the connection ends without a
    // report.
    if (self->state_ == St::closing) return self->shutdown();
    return self->fail(self->state_ == St::open ? "transport close" : "transport error");
  }
  if (self->state_ == St::closing && self->out_.empty()) return self->shutdown();
  self->flush();
}

void WebSocket::close() {
  cb_ = {};
  if (state_ == St::closed || state_ == St::closing) return;
  if (state_ != St::open) {
    if (cancel_) g_cancellable_cancel(cancel_);
    return shutdown();
  }
  state_ = St::closing;
  if (cancel_) g_cancellable_cancel(cancel_);
  // Frames not yet started are dropped, but one being written finishes first, since half a frame
  // would garble the close frame behind it.
  out_.clear();
  closeQueued_ = true;
  // The close frame goes out after the owner let go; the write ends the connection.
  closingKeep_ = shared_from_this();
  queueFrame(0x08, std::string("\x03\xe8", 2));  // 1000, a normal close
}

void WebSocket::fail(const std::string& reason) {
  if (state_ == St::closed) return;
  auto keep = shared_from_this();
  if (cancel_) g_cancellable_cancel(cancel_);
  // The state is closed before the callback runs, so a close() or sendText() made from it does
  // nothing.
  shutdown();
  message_.clear();
  in_.clear();
  auto closed = std::move(cb_.closed);
  cb_ = {};
  if (closed) closed(reason);
}

void WebSocket::shutdown() {
  state_ = St::closed;
  out_.clear();
  if (conn_) {
    GIOStream* conn = conn_;
    conn_ = nullptr;
    // The pending close holds its own reference to the stream, so ours can be released at once.
    g_io_stream_close_async(conn, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    g_object_unref(conn);
  }
  auto last = std::move(closingKeep_);  // may end this object: the last thing done here
}

}  // namespace sorvani::socketio
