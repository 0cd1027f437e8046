#pragma once
// One Engine.IO protocol 4 connection (internal to the socket layer).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "sorvani/async/timer.h"
#include "sorvani/socketio/packet.h"
#include "websocket.h"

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
  void onWsOpen();
  void onWsMessage(const std::string& text);
  void onWsClosed(const std::string& reason);
  void maybeFinishUpgrade();
  void resetPingTimer();
  void fail(const std::string& reason);
  void releaseWs();
  void writeWs(const std::string& text);

  // The largest body of one poll and the largest WebSocket message taken in.
  std::size_t pollCap() const;
  std::size_t messageCap() const;
  struct BodyRead;
  enum class BodyEnd { complete, cancelled, failed, tooLarge };
  // Sends `msg` and reads its answer in chunks up to `cap` bytes, then calls `done`.
  void sendAndRead(SoupMessage* msg, std::size_t cap, GCancellable* cancel,
                   std::function<void(Engine&, BodyEnd, guint status, std::string body)> done);
  static void bodySent(GObject*, GAsyncResult*, gpointer);
  static void bodyRead(GObject*, GAsyncResult*, gpointer);
  static void readBodyChunk(BodyRead* read);
  static void finishBody(BodyRead* read, BodyEnd end);
  void onPollAnswer(BodyEnd end, guint status, const std::string& body);
  void onPostAnswer(BodyEnd end, guint status);

  EngineConfig config_;
  EngineCallbacks cb_;
  St state_ = St::idle;
  SoupSession* session_ = nullptr;
  GCancellable* cancel_ = nullptr;
  std::shared_ptr<WebSocket> ws_;
  bool wsOpen_ = false;     // the WebSocket finished its upgrade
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
