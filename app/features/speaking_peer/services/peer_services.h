#pragma once
// Everything of the rooms that outlives a page, built once per container: the room channel,
// REST, records, signalling, the WebRTC client and the call media. When the session ends
// (sign-out, a server-ended session, another learner signing in) it ends the call, leaves
// the room, closes the channel and wipes the rooms' records and the display name.

#include <memory>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/services/room_services.h"
#include "app/features/speaking_peer/services/room_socket_client.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {
class SessionEvents;
}

namespace sorvani::app::peer {

struct SpeakingPeerServicesConfig {
  std::string apiBaseUrl;
  std::shared_ptr<http::HttpClient> http;
  AccessTokenResolver token;
  // Both required: the container gives them (the feature's providers).
  VXSecureStorage* secure = nullptr;
  prefs::PreferenceStore* prefs = nullptr;
  engine::PluginBus* bus = nullptr;  // null: the default messenger
};

class SpeakingPeerServices {
 public:
  explicit SpeakingPeerServices(SpeakingPeerServicesConfig config);
  ~SpeakingPeerServices();
  // Stops on every `ended` and `userChanged` of `events`.
  void bindSession(SessionEvents& events);
  // What a session end does; pages listen to `sessionEnded` to leave.
  void endSession();
  // The signed-in learner's names from the stored user record; none without a record.
  async::Task<std::optional<SpeakingPeerUserNames>> storedUser();

  AccessTokenResolver token;
  std::shared_ptr<SpeakingRoomSocketClient> socket;
  std::shared_ptr<SpeakingRoomApiClient> api;
  std::shared_ptr<SpeakingPeerHostTokenStorage> tokens;
  std::shared_ptr<SpeakingPeerRepository> repo;
  std::shared_ptr<SpeakingPeerSessionService> sessions;
  std::shared_ptr<SpeakingPeerSignalingService> signaling;
  std::shared_ptr<SpeakingPeerIceServersService> ice;
  std::shared_ptr<SpeakingRoomWebRtcClient> webrtc;
  std::shared_ptr<SpeakingPeerCallMediaService> media;
  std::shared_ptr<SpeakingPeerHostSocketService> host;
  std::shared_ptr<SpeakingPeerDisplayNameStorage> names;
  VXSecureStorage& secure;
  async::StreamController<int> sessionEnded;
  int sessionEnds = 0;

 private:
  async::Subscription sessionSub_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app::peer
