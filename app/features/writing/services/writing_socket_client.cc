#include "app/features/writing/services/writing_socket_client.h"

#include "app/models/logging/log.h"

namespace sorvani::app {

WritingSocketClient::WritingSocketClient(std::string apiBaseUrl, TokenSource currentToken)
    : base_(std::move(apiBaseUrl)), token_(std::move(currentToken)) {}

WritingSocketClient::~WritingSocketClient() { disconnect(); }

std::string WritingSocketClient::addressFor(const std::string& apiBaseUrl) {
  std::string b = apiBaseUrl;
  if (!b.empty() && b.back() == '/') b.pop_back();
  return b + "/writing";
}

void WritingSocketClient::connect(const std::string& accessToken) {
  disconnect();
  if (accessToken.empty()) return;
  socketio::Options o;
  o.transports = {socketio::Transport::websocket};
  o.autoConnect = false;
  // The first CONNECT uses the token given; later ones (reconnections) the current one.
  auto first = std::make_shared<std::optional<std::string>>(accessToken);
  TokenSource source = token_;
  o.authAsync = [first, source]() -> async::Task<std::optional<nlohmann::json>> {
    std::optional<std::string> token;
    if (*first) {
      token = std::exchange(*first, std::nullopt);
    } else if (source) {
      token = co_await source();
    }
    if (!token || token->empty()) co_return std::nullopt;
    co_return nlohmann::json{{"token", *token}};
  };
  try {
    socket_ = socketio::Socket::create(addressFor(base_), o);
  } catch (const std::exception&) {
    // Without the push channel the correction is found by polling.
    log::swallowed("writing", "opening the correction channel");
    return;
  }
  std::weak_ptr<int> alive = alive_;
  sub_ = socket_->on("correction_ready", [this, alive](const socketio::Event& e) {
    if (alive.expired() || !callback_) return;
    callback_(e.args.empty() ? nlohmann::json() : e.args.front());
  });
  socket_->connect();
}

void WritingSocketClient::disconnect() {
  sub_.cancel();
  if (auto s = std::move(socket_)) s->dispose();
  socket_.reset();
}

}  // namespace sorvani::app
