#pragma once
// One Engine.IO protocol 4 connection (internal to the socket layer).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "sorvani/async/timer.h"
#include "sorvani/socketio/packet.h"

namespace sorvani::socketio {

struct EngineConfig {
  std::string base;  // scheme://host[:port]
  std::string path;  // "/socket.io/"
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;
  bool pollingFirst = true;
  bool upgrade = true;  // polling may move to websocket
  int maxJsonDepth = kDefaultMaxJsonDepth;
};

struct EngineCallbacks {
  std::function<void()> open;
  std::function<void(const std::string&)> message;  // Engine "message" data
  std::function<void(const std::string&)> close;    // reason; not called after close()
};

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  Engine(EngineConfig config, EngineCallbacks callbacks);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void open();
  void send(std::string message);
  // Client-side close: sends the close packet when possible, no close callback.
  void close();
  bool isOpen() const noexcept { return state_ == St::open; }
  std::string transportName() const;

 private:
  enum class St { idle, opening, open, closed };
  std::string url(bool websocket) const;
  void startPolling();
  void poll();
  void flushPolling();
  void onPollBody(const std::string& body);
  void onPacket(const EnginePacket& p);
  void onHandshake(const std::string& data);
  void openWebSocket(bool probe);
  void onWsMessage(const std::string& text);
  void onWsClosed();
  void maybeFinishUpgrade();
  void resetPingTimer();
  void fail(const std::string& reason);
  void releaseWs();
  void writeWs(const std::string& text);

  static void pollDone(GObject*, GAsyncResult*, gpointer);
  static void postDone(GObject*, GAsyncResult*, gpointer);
  static void wsConnected(GObject*, GAsyncResult*, gpointer);
  static void wsMessage(SoupWebsocketConnection*, gint, GBytes*, gpointer);
  static void wsClosed(SoupWebsocketConnection*, gpointer);

  EngineConfig config_;
  EngineCallbacks cb_;
  St state_ = St::idle;
  SoupSession* session_ = nullptr;
  GCancellable* cancel_ = nullptr;
  SoupWebsocketConnection* ws_ = nullptr;
  bool wsActive_ = false;   // the websocket carries the connection
  bool probing_ = false;    // probe sent, waiting for its answer
  bool upgrading_ = false;  // probe answered; waiting for polling to go quiet
  bool pollInFlight_ = false;
  bool postInFlight_ = false;
  bool finalPost_ = false;
  std::vector<std::string> outbox_;  // encoded Engine packets
  Handshake hs_;
  async::Timer pingTimer_;
};

}  // namespace sorvani::socketio
