/*
 * Builds the objects of the speaking rooms and ties them to the user's session. The constructor
 * makes one socket client, one repository and one WebRTC client and hands them to the services,
 * which therefore act on the same connection and records. A session event received through
 * bindSession leads to endSession, which stops the call, leaves the room, disconnects, tells the
 * listeners of sessionEnded and then wipes the room records in the background.
 */
#include "app/features/speaking_peer/services/peer_services.h"

#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"
#include "app/storage/vx_secure_storage.h"
#include "sorvani/json/bounded.h"

namespace sorvani::app::peer {

namespace {
template <class T>
T& required(T* p, const char* what) {
  if (!p) throw std::invalid_argument(std::string("SpeakingPeerServices needs ") + what);
  return *p;
}
}  // namespace

// Members initialise in the order the header declares them, so each service finds its dependencies
// already built. The two null checks also run before `names` and `secure` dereference the same
// pointers.
SpeakingPeerServices::SpeakingPeerServices(SpeakingPeerServicesConfig c)
    : token(c.token),
      socket(std::make_shared<SpeakingRoomSocketClient>(c.apiBaseUrl)),
      api(std::make_shared<SpeakingRoomApiClient>(c.http)),
      tokens(std::make_shared<SpeakingPeerHostTokenStorage>(required(c.secure, "a secure store"))),
      repo(std::make_shared<SpeakingPeerRepository>(api, tokens, required(c.prefs, "a preference store"))),
      sessions(std::make_shared<SpeakingPeerSessionService>(repo)),
      signaling(std::make_shared<SpeakingPeerSignalingService>(socket)),
      ice(std::make_shared<SpeakingPeerIceServersService>(api)),
      webrtc(std::make_shared<SpeakingRoomWebRtcClient>(c.bus)),
      media(std::make_shared<SpeakingPeerCallMediaService>(webrtc, signaling, socket, c.token, ice)),
      host(std::make_shared<SpeakingPeerHostSocketService>(socket, tokens)),
      names(std::make_shared<SpeakingPeerDisplayNameStorage>(*c.prefs)),
      secure(*c.secure) {}

SpeakingPeerServices::~SpeakingPeerServices() {
  // Cancelled first, so that no session event starts endSession while the parts are being taken
  // down.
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
  // The display name stays: it is the device's, not the session's.
  async::spawn(
      [](std::shared_ptr<SpeakingPeerRepository> repo) -> async::Task<void> {
        // The repository is a parameter, so the coroutine frame holds its own reference and the
        // wipe can finish after these services are gone.
        try {
          co_await repo->clearPersistedActiveHostSession();
          co_await repo->clearPersistedActiveGuestSession();
        } catch (const std::exception&) {
          log::swallowed("speaking rooms", "wiping the room records at the session end");
        }
      }(repo),
      "room records wipe");
}

// A failed read, a missing record and JSON that is not an object all give nullopt. A name that is
// missing or not text becomes an empty string.
async::Task<std::optional<SpeakingPeerUserNames>> SpeakingPeerServices::storedUser() {
  std::optional<std::string> data;
  try {
    data = co_await secure.getUserData();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "reading the stored user");
  }
  if (!data) co_return std::nullopt;
  auto j = sorvani::jsonread::tryParse(*data);
  if (!j || !j->is_object()) co_return std::nullopt;
  auto text = [&](const char* k) { return j->contains(k) && (*j)[k].is_string() ? (*j)[k].get<std::string>() : ""; };
  co_return SpeakingPeerUserNames{text("firstName"), text("lastName"), text("email")};
}

}  // namespace sorvani::app::peer
