#pragma once
// A WebSocket client connection (internal to the socket layer): the HTTP upgrade over a
// GSocketClient, then frames read one chunk per main-loop turn. Every message is bounded
// while it is assembled, fragments included, so a peer that never ends a message is cut
// off at the bound instead of filling memory.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gio/gio.h>

namespace sorvani::socketio {

struct WebSocketCallbacks {
  std::function<void()> open;
  // A whole message; `text` is false for a binary one.
  std::function<void(bool text, std::string data)> message;
  // "transport error" (could not connect or upgrade), "transport close" (the peer closed or
  // the connection broke) or "protocol error" (a broken or oversized frame or message).
  // Not called after close().
  std::function<void(const std::string& reason)> closed;
};

class WebSocket : public std::enable_shared_from_this<WebSocket> {
 public:
  // `url`: ws:// or wss://. `maxMessage`: the largest message accepted, in bytes.
  WebSocket(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::size_t maxMessage,
            WebSocketCallbacks callbacks);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  void connect();
  void sendText(const std::string& text);
  // Sends the close frame and lets the connection go; no callbacks from now on.
  void close();
  bool isOpen() const noexcept { return state_ == St::open; }
  void setMaxMessage(std::size_t bytes) { maxMessage_ = bytes; }

  static constexpr std::size_t kReadChunk = 64 * 1024;
  static constexpr std::size_t kMaxResponseHead = 16 * 1024;

 private:
  enum class St { idle, connecting, upgrading, open, closing, closed };
  struct Ctx;
  static void connected(GObject*, GAsyncResult*, gpointer);
  static void readDone(GObject*, GAsyncResult*, gpointer);
  static void writeDone(GObject*, GAsyncResult*, gpointer);
  void readMore();
  void onUpgradeBytes();
  void onFrameBytes();
  bool takeFrame(std::size_t& at);
  void queueFrame(int opcode, const std::string& payload);
  void flush();
  void fail(const std::string& reason);
  void shutdown();

  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::size_t maxMessage_;
  WebSocketCallbacks cb_;
  St state_ = St::idle;
  std::string key_;
  GCancellable* cancel_ = nullptr;
  GSocketClient* client_ = nullptr;
  GIOStream* conn_ = nullptr;
  std::string in_;       // bytes read and not yet taken
  std::string message_;  // the message being assembled
  int messageOpcode_ = 0;
  std::deque<std::string> out_;
  bool writing_ = false;
  bool closeQueued_ = false;
  std::shared_ptr<WebSocket> closingKeep_;  // from close() until the close frame is written
};

// The Sec-WebSocket-Accept value of a key.
std::string webSocketAccept(const std::string& key);

}  // namespace sorvani::socketio
