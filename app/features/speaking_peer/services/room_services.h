#pragma once
// The call's media over the WebRTC plugin, the signalling that carries it, the ICE servers,
// the host's join, resuming a room after a restart, and the partner search.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/speaking_peer/data/room_repository.h"
#include "app/features/speaking_peer/domain/peer_protocol.h"
#include "app/features/speaking_peer/services/room_socket_client.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::engine {
class PluginBus;
}

namespace sorvani::app::peer {

enum class SpeakingPeerSignalingRole { host, guest };
const char* roleText(SpeakingPeerSignalingRole role);

struct PeerTrack {
  std::string id;
  std::string kind;  // "audio" | "video"
  bool enabled = true;
  bool muted = false;
  bool operator==(const PeerTrack&) const = default;
};

struct PeerMediaStream {
  std::string id;
  std::vector<PeerTrack> tracks;
  std::optional<long long> videoTextureId;  // the widget that shows its video
  int count(const std::string& kind) const;
};

// Stream rules of the call tiles.
bool streamHasActiveAudio(const std::optional<PeerMediaStream>& s);
bool streamHasTransmittingVideo(const std::optional<PeerMediaStream>& s);
bool effectiveMicEnabled(bool flag, const std::optional<PeerMediaStream>& s);
bool effectiveVideoEnabled(bool flag, const std::optional<PeerMediaStream>& s);

using AccessTokenResolver = std::function<async::Task<std::optional<std::string>>()>;

class SpeakingRoomWebRtcClient {
 public:
  explicit SpeakingRoomWebRtcClient(engine::PluginBus* bus = nullptr) : bus_(bus) {}
  ~SpeakingRoomWebRtcClient();
  async::Task<void> initialize(nlohmann::json iceServers);
  async::Task<void> startLocalMedia(bool audio, bool useFrontCamera, bool video);
  async::Task<SpeakingPeerWebRtcDescription> createOffer();
  async::Task<SpeakingPeerWebRtcDescription> createAnswer();
  async::Task<void> setRemoteDescription(SpeakingPeerWebRtcDescription d);
  async::Task<void> addIceCandidate(SpeakingPeerIceCandidate c);
  async::StreamController<SpeakingPeerIceCandidate>& onIceCandidate() { return iceStream_; }
  async::StreamController<PeerMediaStream>& onRemoteStream() { return remoteStream_; }
  const std::optional<PeerMediaStream>& localStream() const { return local_; }
  const std::optional<PeerMediaStream>& remoteStream() const { return remote_; }
  const std::optional<long long>& localVideoTextureId() const { return localTexture_; }
  const std::string& connectionState() const { return connectionState_; }
  async::Task<void> setAudioEnabled(bool enabled);
  async::Task<void> setVideoEnabled(bool enabled);
  async::Task<bool> setSpeakerphoneEnabled(bool enabled);
  // False when the platform has no other camera to switch to.
  async::Task<bool> switchCamera();
  async::Task<nlohmann::json> stats();
  // The partner's video stops arriving while their camera is off: a remote video track counts
  // as muted once no frame has come for `kRemoteVideoSilence` after frames had come, and as
  // unmuted with the next frame. Each call samples the frames received once.
  static constexpr std::chrono::milliseconds kRemoteVideoSilence{1500};
  async::Task<void> sampleRemoteVideo();
  void dispose();

 private:
  engine::PluginBus& bus() const;
  async::Task<nlohmann::json> call(std::string method, nlohmann::json args);
  void onEvent(const nlohmann::json& e);
  void requireConnection() const;
  async::Task<void> setKindEnabled(std::string kind, bool enabled);

  engine::PluginBus* bus_;
  std::optional<std::string> pc_;
  async::Subscription events_;
  std::optional<PeerMediaStream> local_, remote_;
  // Streams of the partner's tracks other than the one shown, by stream id.
  std::map<std::string, PeerMediaStream> otherRemotes_;
  std::optional<long long> localTexture_;
  std::vector<SpeakingPeerIceCandidate> pending_;
  bool remoteSet_ = false;
  std::string connectionState_ = "new";
  long long remoteFrames_ = 0;
  std::chrono::steady_clock::time_point remoteFrameAt_{};
  bool sampling_ = false;
  async::StreamController<SpeakingPeerIceCandidate> iceStream_;
  async::StreamController<PeerMediaStream> remoteStream_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class SpeakingPeerSignalingService {
 public:
  explicit SpeakingPeerSignalingService(std::shared_ptr<SpeakingRoomSocketClient> socket)
      : socket_(std::move(socket)) {}
  // Only offer, answer, candidate and signalling errors of `roomId` reach `fn`.
  [[nodiscard]] async::Subscription watchSignaling(const std::string& roomId,
                                                   std::function<void(const SpeakingPeerSocketEvent&)> fn);
  void sendOffer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId);
  void sendAnswer(const SpeakingPeerWebRtcDescription& d, const std::string& roomId);
  void sendIceCandidate(const SpeakingPeerIceCandidate& c, const std::string& roomId);
  void shuffleTopic(const std::string& roomId);
  std::optional<SpeakingPeerSignalingRole> role;

 private:
  void require(bool allowed) const;
  std::shared_ptr<SpeakingRoomSocketClient> socket_;
};

class SpeakingPeerIceServersService {
 public:
  explicit SpeakingPeerIceServersService(std::shared_ptr<SpeakingRoomApiClient> api) : api_(std::move(api)) {}
  // Never fails: three public STUN servers when the back end cannot be asked.
  async::Task<nlohmann::json> resolveIceServers();
  static nlohmann::json fallback();

 private:
  std::shared_ptr<SpeakingRoomApiClient> api_;
};

class SpeakingPeerCallMediaService {
 public:
  SpeakingPeerCallMediaService(std::shared_ptr<SpeakingRoomWebRtcClient> webrtc,
                               std::shared_ptr<SpeakingPeerSignalingService> signaling,
                               std::shared_ptr<SpeakingRoomSocketClient> socket, AccessTokenResolver tokens,
                               std::shared_ptr<SpeakingPeerIceServersService> ice);
  ~SpeakingPeerCallMediaService();
  async::Task<void> startCall(bool audio, std::string displayName, SpeakingPeerSignalingRole role, std::string roomId,
                              bool useFrontCamera, bool video);
  void stopCall();
  SpeakingRoomWebRtcClient& webrtc() { return *webrtc_; }
  bool inCall() const { return role_.has_value(); }
  // The offer goes once more this long after the latest "no-guest-ready", without limit: the
  // guest's media may take any time to be ready.
  static constexpr std::chrono::milliseconds kOfferRetryDelay{600};

 private:
  void onSignal(const SpeakingPeerSocketEvent& e);
  async::Task<void> answer(SpeakingPeerWebRtcDescription offer, async::LivenessToken alive);
  async::Task<void> sendOffer(async::LivenessToken alive);
  void scheduleOfferRetry();

  std::shared_ptr<SpeakingRoomWebRtcClient> webrtc_;
  std::shared_ptr<SpeakingPeerSignalingService> signaling_;
  std::shared_ptr<SpeakingRoomSocketClient> socket_;
  AccessTokenResolver tokens_;
  std::shared_ptr<SpeakingPeerIceServersService> ice_;
  async::Subscription signals_, candidates_;
  std::optional<SpeakingPeerSignalingRole> role_;
  std::string roomId_;
  // What the partner sent before this side's media was ready: applied once it is.
  std::optional<SpeakingPeerWebRtcDescription> pendingOffer_;
  std::vector<SpeakingPeerIceCandidate> pendingCandidates_;
  bool mediaReady_ = false;
  async::Liveness call_;  // renewed at every start and stop
  async::Timer offerRetry_;
};

class SpeakingPeerHostSocketService {
 public:
  SpeakingPeerHostSocketService(std::shared_ptr<SpeakingRoomSocketClient> socket,
                                std::shared_ptr<SpeakingPeerHostTokenStorage> tokens)
      : socket_(std::move(socket)), tokens_(std::move(tokens)) {}
  async::Task<void> connectAndJoinAsHost(std::string displayName, std::string roomId, std::string authToken);

 private:
  std::shared_ptr<SpeakingRoomSocketClient> socket_;
  std::shared_ptr<SpeakingPeerHostTokenStorage> tokens_;
};

struct ResumedRoom {
  std::string sessionId;
  std::string roomId;
  std::optional<TimePoint> expiresAt;
  bool hasGuest = false;
};

class SpeakingPeerSessionService {
 public:
  explicit SpeakingPeerSessionService(std::shared_ptr<SpeakingPeerRepository> repo) : repo_(std::move(repo)) {}
  SpeakingPeerRepository& repository() { return *repo_; }
  // Any failure of the status check, a 404 among them, resumes from the stored record while
  // it has not expired and leaves the record in place. The host's check counts as failed
  // once it takes longer than `resumeStatusTimeout`; the guest's waits for its answer.
  async::Task<std::optional<ResumedRoom>> tryResumeActiveHostSession(TimePoint now);
  async::Task<std::optional<ResumedRoom>> tryResumeActiveGuestSession(std::optional<std::string> preferredRoomId,
                                                                      TimePoint now);
  async::Task<void> abandonActiveHostSessionIfDifferentRoom(std::string roomId);
  // The hub waits this long for the host room's status before it resumes from the record alone.
  std::chrono::milliseconds resumeStatusTimeout{8000};

 private:
  std::shared_ptr<SpeakingPeerRepository> repo_;
};

}  // namespace sorvani::app::peer
