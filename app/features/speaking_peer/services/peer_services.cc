#include "app/features/speaking_peer/services/peer_services.h"

#include "app/core/logging/log.h"
#include "app/core/session/session_events.h"

namespace sorvani::app::peer {

SpeakingPeerServices::SpeakingPeerServices(SpeakingPeerServicesConfig c)
    : token(c.token),
      socket(std::make_shared<SpeakingRoomSocketClient>(c.apiBaseUrl)),
      api(std::make_shared<SpeakingRoomApiClient>(c.http)),
      tokens(std::make_shared<SpeakingPeerHostTokenStorage>(c.secure)),
      repo(std::make_shared<SpeakingPeerRepository>(api, tokens, c.prefs)),
      sessions(std::make_shared<SpeakingPeerSessionService>(repo)),
      signaling(std::make_shared<SpeakingPeerSignalingService>(socket)),
      ice(std::make_shared<SpeakingPeerIceServersService>(api)),
      webrtc(std::make_shared<SpeakingRoomWebRtcClient>(c.bus)),
      media(std::make_shared<SpeakingPeerCallMediaService>(webrtc, signaling, socket, c.token, ice)),
      host(std::make_shared<SpeakingPeerHostSocketService>(socket, tokens)),
      names(std::make_shared<SpeakingPeerDisplayNameStorage>(c.prefs)) {}

SpeakingPeerServices::~SpeakingPeerServices() {
  sessionSub_.cancel();
  media->stopCall();
  socket->dispose();
}

void SpeakingPeerServices::bindSession(SessionEvents& events) {
  std::weak_ptr<int> alive = alive_;
  sessionSub_ = events.subscribe([this, alive](const SessionEvent& e) {
    if (alive.expired()) return;
    if (e.kind == SessionEventKind::ended || e.kind == SessionEventKind::userChanged) endSession();
  });
}

void SpeakingPeerServices::endSession() {
  ++sessionEnds;
  media->stopCall();
  if (!socket->disposed()) {
    socket->leaveRoom();
    socket->transport().disconnect();
  }
  sessionEnded.add(sessionEnds);
  async::spawn([](std::shared_ptr<SpeakingPeerRepository> repo,
                  std::shared_ptr<SpeakingPeerDisplayNameStorage> names) -> async::Task<void> {
    try {
      co_await repo->clearPersistedActiveHostSession();
      co_await repo->clearPersistedActiveGuestSession();
      co_await names->clear();
    } catch (const std::exception&) {
      log::swallowed("speaking rooms", "wiping the room records at the session end");
    }
  }(repo, names), "room records wipe");
}

}  // namespace sorvani::app::peer
