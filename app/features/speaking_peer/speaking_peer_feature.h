#pragma once
// The live speaking rooms: hub, partner search, host room, join and call pages, the room
// services of the container and the join links that reach the app from outside.

#include <memory>

#include "app/features/speaking_peer/services/peer_services.h"
#include "sorvani/container/container.h"

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {

class VXSecureStorage;

extern const container::Provider<std::shared_ptr<peer::SpeakingPeerServices>> speakingPeerServicesProvider;

void registerSpeakingPeerFeature(container::Container& container);

}  // namespace sorvani::app
