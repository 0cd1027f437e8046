#pragma once
// The peer-room records of the hosted and the joined room, and their session wipe.

#include <string>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/store_support.h"

namespace sorvani::app {

class VXSecureStorage;

struct SpeakingPeerSessionKeys {
  static constexpr const char* kActiveHost = "speaking_peer_active_host_session";
  static constexpr const char* kActiveGuest = "speaking_peer_active_guest_session";
};

// The room id of the stored host or guest record, when the record is readable:
// {"roomId": non-empty text, "expiresAt": a date-time text}.
std::optional<std::string> activePeerRoomId(const prefs::PreferenceStore& store, const std::string& key);

// Deletes the host token of the stored host room (failures ignored), then the record.
async::Task<void> clearActivePeerHostSession(prefs::PreferenceStore* store, VXSecureStorage* secure);
async::Task<void> clearActivePeerGuestSession(prefs::PreferenceStore* store);

// The session wipe of both records (the host token with the hosted one).
SessionWipeShare peerRoomSessionWipeShare();

}  // namespace sorvani::app
