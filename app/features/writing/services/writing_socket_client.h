#pragma once
// The correction push channel: at most one Socket.IO socket on "/writing" (websocket only,
// a fresh connection each time), authenticated with the learner's access token. Every
// "correction_ready" goes to the installed callback; without one it is dropped.
//
// One per container rather than process-wide statics. A reconnection asks the token
// source again, so it always uses the current token; sign-out, a server-ended session and
// a new sign-in call disconnect().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sorvani/socketio/socket.h"

namespace sorvani::app {

class WritingSocketClient {
 public:
  using TokenSource = std::function<async::Task<std::optional<std::string>>()>;
  using Callback = std::function<void(const nlohmann::json& payload)>;

  // `apiBaseUrl`: the API base address (one trailing "/" is dropped).
  WritingSocketClient(std::string apiBaseUrl, TokenSource currentToken);
  ~WritingSocketClient();

  // Closes any current socket and opens a new one; nothing for an empty token.
  void connect(const std::string& accessToken);
  void disconnect();
  void setCorrectionReadyCallback(Callback cb) { callback_ = std::move(cb); }
  void clearCorrectionReadyCallback() { callback_ = nullptr; }

  static std::string addressFor(const std::string& apiBaseUrl);
  std::shared_ptr<socketio::Socket> socket() const { return socket_; }

 private:
  std::string base_;
  TokenSource token_;
  Callback callback_;
  std::shared_ptr<socketio::Socket> socket_;
  async::Subscription sub_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app
