#pragma once
// tests/socketio/echo_server.js (the dev back end plus an "/echo" namespace) as a child
// process, on a free port or on a given one, so that a test can stop it and start it
// again where the client expects it.

#include <string>

typedef struct _GSubprocess GSubprocess;

namespace sorvani::testing {

class EchoServer {
 public:
  explicit EchoServer(int port = 0);
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  int port() const { return port_; }
  std::string url(const std::string& nsp) const { return "http://127.0.0.1:" + std::to_string(port_) + nsp; }
  void stop();

 private:
  GSubprocess* process_ = nullptr;
  int port_ = 0;
};

}  // namespace sorvani::testing
