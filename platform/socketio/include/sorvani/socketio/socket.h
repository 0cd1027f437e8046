#pragma once
// A Socket.IO (protocol 5) client socket for one namespace over its own Engine.IO
// (protocol 4) connection, on libsoup-3: long-polling with upgrade to WebSocket, or
// WebSocket alone. Everything runs on the GLib main loop; handlers are called from it.
//
//   socketio::Options o;
//   o.transports = {socketio::Transport::websocket};
//   o.auth = [store] { return Json{{"token", store->current()}}; };  // read at every CONNECT
//   auto s = socketio::Socket::create("http://127.0.0.1:8787/writing", o);
//   auto sub = s->on("correction_ready", [](const socketio::Event& e) { ... e.args ... });
//   s->connect();              // or autoConnect
//   s->emit("hello", {1, 2});
//   s->dispose();              // closes for good; the destructor does the same
//
// Emits made while the socket is not connected wait in a bounded buffer (oldest dropped
// first) and go out, in order, once the namespace is connected; `dispose` drops them.
// Binary attachments are not supported: such packets are ignored.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/socketio/packet.h"

namespace sorvani::socketio {

enum class Transport { polling, websocket };

struct Options {
  // The first is used to open; with polling first and websocket listed, the connection
  // upgrades when the server offers it.
  std::vector<Transport> transports{Transport::polling, Transport::websocket};
  std::string path = "/socket.io/";
  // The CONNECT auth object, asked anew at every (re)connection; none sends no auth.
  std::function<std::optional<Json>()> auth;
  // The same, for auth that has to be fetched (a token from a secure store); wins over `auth`.
  std::function<async::Task<std::optional<Json>>()> authAsync;
  std::vector<std::pair<std::string, std::string>> query;    // extra handshake query values
  std::vector<std::pair<std::string, std::string>> headers;  // extra handshake headers
  bool autoConnect = true;
  bool reconnection = true;
  int reconnectionAttempts = -1;  // -1: no limit
  std::chrono::milliseconds reconnectionDelay{1000};
  std::chrono::milliseconds reconnectionDelayMax{5000};
  double randomizationFactor = 0.5;
  // From connect() (or a reconnection attempt) until the namespace is connected.
  std::chrono::milliseconds connectTimeout{20000};
  std::size_t maxBufferedEmits = 100;
  int maxJsonDepth = kDefaultMaxJsonDepth;
};

// One received event. `ack` is set when the sender asked for an acknowledgement.
struct Event {
  std::string name;
  std::vector<Json> args;
  std::function<void(std::vector<Json>)> ack;
};

struct ConnectError {
  // "timeout", "server refused" (CONNECT_ERROR), "transport error", "protocol error"
  std::string kind;
  std::string message;
  std::optional<Json> data;
};

enum class State { disconnected, connecting, connected, reconnectWait, disposed };

// Raised through co_await by connectAsync / emitWithAck.
struct SocketError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Engine;

class Socket : public std::enable_shared_from_this<Socket> {
 public:
  using Handler = std::function<void(const Event&)>;

  // `url`: http(s) or ws(s) address whose path is the namespace ("/" when empty).
  static std::shared_ptr<Socket> create(const std::string& url, Options options = {});
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  const std::string& nsp() const noexcept { return nsp_; }
  State state() const noexcept { return state_; }
  bool connected() const noexcept { return state_ == State::connected; }
  // The namespace session id given by the server; empty while not connected.
  const std::string& id() const noexcept { return sid_; }
  // "polling" or "websocket" while open; empty otherwise.
  std::string transportName() const;

  void connect();
  // Leaves the namespace and closes the connection; no reconnection. connect() may follow.
  void disconnect();
  // disconnect() for good: later calls do nothing, handlers are dropped.
  void dispose();

  [[nodiscard]] async::Subscription on(const std::string& event, Handler handler);
  [[nodiscard]] async::Subscription onConnect(std::function<void()> fn);
  // Reasons: "io client disconnect", "io server disconnect", "transport close",
  // "transport error", "ping timeout", "protocol error".
  [[nodiscard]] async::Subscription onDisconnect(std::function<void(const std::string& reason)> fn);
  [[nodiscard]] async::Subscription onConnectError(std::function<void(const ConnectError&)> fn);
  // Number of the attempt about to start (1, 2, …).
  [[nodiscard]] async::Subscription onReconnectAttempt(std::function<void(int attempt)> fn);

  void emit(const std::string& event, std::vector<Json> args = {});
  // The acknowledgement's arguments; SocketError after `timeout` or when disposed first.
  async::Task<std::vector<Json>> emitWithAck(std::string event, std::vector<Json> args,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Connects (unless already connected) and completes once the namespace is connected;
  // SocketError on a connect error or time-out.
  async::Task<void> connectAsync();

  // For tests and benchmarks: how many emits wait for a connection.
  std::size_t bufferedEmits() const noexcept { return buffer_.size(); }

 private:
  Socket(std::string base, std::string nsp, Options options);
  struct Timers;
  void openEngine();
  void onEngineOpen();
  void sendConnect(const std::optional<Json>& auth);
  void onEngineMessage(const std::string& text);
  void onEngineClose(const std::string& reason);
  void onPacket(Packet p);
  void sendPacket(const Packet& p);
  void flushBuffer();
  void failConnect(ConnectError err, bool reconnect);
  void scheduleReconnect();
  void closeEngine();
  void setState(State s) { state_ = s; }
  std::chrono::milliseconds backoff(int attempt);

  std::string base_;
  std::string nsp_;
  Options options_;
  State state_ = State::disconnected;
  std::string sid_;
  std::shared_ptr<Engine> engine_;
  std::unique_ptr<Timers> timers_;
  int reconnectAttempts_ = 0;
  bool reconnecting_ = false;
  long long nextAckId_ = 0;
  std::map<long long, std::function<void(std::optional<std::vector<Json>>)>> acks_;
  std::vector<Packet> buffer_;
  std::map<std::string, std::map<std::uint64_t, std::shared_ptr<Handler>>> handlers_;
  std::uint64_t nextHandler_ = 1;
  async::StreamController<int> connectStream_;  // value unused
  async::StreamController<std::string> disconnectStream_;
  async::StreamController<ConnectError> errorStream_;
  async::StreamController<int> reconnectStream_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::socketio
