#pragma once
// A server in this process that answers every request in one hostile way: nesting deep
// enough to overflow a recursive walk, bodies too large (plain and as a gzip bomb), a slow
// drip, a reset connection, redirects off the origin, in a loop or to file://, HTML or
// broken text labelled as JSON, and answers that are well-formed but useless. The origin
// the redirects point to is a second server that records whatever reaches it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"

namespace sorvani::testing {

enum class Hostility {
  deepNesting,      // 200, a JSON array nested 100,000 levels
  deepInUser,       // 200, tokens and user.firstName nested 100,000 levels
  deepIn401,        // 401 whose body is nested 100,000 levels
  gzipBomb,         // 200, a small gzip body that expands to 32 MB of JSON
  hugeJson,         // 200, 12 MB of plain JSON
  slowDrip,         // 200, one byte every 200 ms
  resetConnection,  // a TCP reset instead of an answer
  redirectAway307,  // 307 to the other origin (method and body kept)
  redirectAway302,  // 302 to the other origin (switches to GET)
  redirectLoop,     // 302 to itself, for ever
  redirectToFile,   // 302 to file:///etc/passwd
  htmlAsJson,       // 200, an HTML page labelled application/json
  truncatedJson,    // 200, JSON cut off in the middle
  invalidUtf8,      // 200, JSON with bytes that are no UTF-8
  empty200,         // 200 with no body at all
  wrongTypes,       // 200, tokens and user of the wrong JSON types
};

const char* nameOf(Hostility h);
std::vector<Hostility> allHostilities();

class HostileServer {
 public:
  HostileServer();
  // Every request from now on is answered this way.
  void answerWith(Hostility h);
  std::string baseUrl() const { return server_.baseUrl(); }
  const LoopbackServer& server() const { return server_; }
  // The other origin; it answers with valid tokens, so accepting them would show.
  const LoopbackServer& elsewhere() const { return elsewhere_; }
  void clearCalls();

  // The deep text itself, for other readers.
  static std::string deepArray(std::size_t levels);

 private:
  void answer(Exchange& x);
  LoopbackServer server_;
  LoopbackServer elsewhere_;
  Hostility hostility_ = Hostility::deepNesting;
};

// A Socket.IO server that breaks the protocol: a poll answer whose body grows without end;
// over a WebSocket, after the open packet, one message of continuation frames without end,
// or frames given by the test. It runs on a thread of its own and writes as fast as the client
// takes the bytes, as a server in another process would, so a client that reads everything at
// once holds its main loop.
enum class SocketIoHostility { endlessPoll, endlessMessage, framesAfterOpen };

class HostileSocketIoServer {
 public:
  // `frames`: what framesAfterOpen sends after the open packet (then the connection stays
  // open and silent).
  explicit HostileSocketIoServer(SocketIoHostility kind, std::string frames = {});
  // A WebSocket frame as a server sends it (unmasked unless asked).
  static std::string frame(bool fin, int opcode, const std::string& payload, bool masked = false);
  ~HostileSocketIoServer();
  HostileSocketIoServer(const HostileSocketIoServer&) = delete;
  HostileSocketIoServer& operator=(const HostileSocketIoServer&) = delete;
  std::string url(const std::string& nsp) const { return "http://127.0.0.1:" + std::to_string(port_) + nsp; }
  // Bytes written to clients so far.
  std::uint64_t bytesSent() const { return sent_.load(); }

 private:
  void run();
  void serve(int fd);
  bool sendAll(int fd, const std::string& data);
  SocketIoHostility kind_;
  std::string frames_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

}  // namespace sorvani::testing
