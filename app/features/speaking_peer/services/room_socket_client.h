#pragma once
// The room channel: one Socket.IO socket on "/speaking-room" (long-polling, then upgrade
// to WebSocket), authenticated with the learner's access token, and the fan-out of every
// inbound event to every watcher. Emits are fire-and-forget; without a socket they do
// nothing. One per container; `dispose` ends it for good.
//
// Watchers are counted per key: the host room and the call both watch the room id, and the
// stream of a key ends only when its last holder stops watching.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/socketio/socket.h"

namespace sorvani::app::peer {

// True when the text is a URI whose scheme is exactly "https".
bool isSecureBaseUrl(const std::string& baseUrl);

class SpeakingRoomSocketTransport {
 public:
  explicit SpeakingRoomSocketTransport(std::string apiBaseUrl,
                                       std::chrono::milliseconds connectTimeout = std::chrono::seconds(15));
  ~SpeakingRoomSocketTransport();
  // Completes when connected (at once when already connected with this token); throws
  // socketio::SocketError on a connect error or after the time-out.
  async::Task<void> connect(std::string token);
  void emit(const std::string& event, const OrderedJson& payload);
  void disconnect();
  const std::shared_ptr<socketio::Socket>& socket() const { return socket_; }
  std::string namespaceUrl() const;

 private:
  std::string base_;
  std::chrono::milliseconds timeout_;
  std::shared_ptr<socketio::Socket> socket_;
  std::optional<std::string> token_;
};

class SpeakingRoomSocketClient {
 public:
  using Listener = std::function<void(const SpeakingPeerSocketEvent&)>;

  explicit SpeakingRoomSocketClient(std::string apiBaseUrl,
                                    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15));
  ~SpeakingRoomSocketClient();

  async::Task<void> connect(std::string token);
  void joinRoom(const std::string& roomId, const std::string& displayName,
                const std::optional<std::string>& hostToken = std::nullopt);
  void leaveRoom();
  void emitFindPartner(const std::string& displayName);
  void emitCancelSearch();
  void emitReportPartner(const std::string& reason, const std::string& roomId);
  void emitOffer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId);
  void emitAnswer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId);
  void emitIceCandidate(const SpeakingPeerIceCandidate& c, const std::string& roomId);
  void emitShuffleTopic(const std::string& roomId);

  // One more holder of `key`; listen on the returned stream. Pair with stopWatching(key).
  async::StreamController<SpeakingPeerSocketEvent>& watchSession(const std::string& key);
  // One holder fewer; the stream of the key closes with its last holder.
  void stopWatching(const std::string& key);
  // watchSession + listen, undone (listener and holder) when the subscription ends.
  [[nodiscard]] async::Subscription watch(const std::string& key, Listener fn);
  void dispose();
  bool disposed() const { return disposed_; }

  // For tests.
  std::size_t attachedHandlerCount() const { return handlers_.size(); }
  int holders(const std::string& key) const;
  SpeakingRoomSocketTransport& transport() { return transport_; }

  // Every socket operation is refused once disposed.
  static constexpr const char* kDisposedMessage = "SpeakingRoomSocketClient is disposed";

 private:
  struct Watcher {
    int holders = 0;
    std::shared_ptr<async::StreamController<SpeakingPeerSocketEvent>> stream;
  };
  void assertActive() const;
  void emit(const std::string& event, const OrderedJson& payload);
  void ensureServerListeners();
  void removeServerListeners();
  void onServerEvent(const std::string& name, const Json& payload);

  SpeakingRoomSocketTransport transport_;
  std::vector<std::pair<std::string, Watcher>> watchers_;  // insertion order
  std::map<std::string, async::Subscription> handlers_;
  std::set<std::string> registered_;
  bool disposed_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app::peer
