/*
 * Clears what the device remembers about the hosted and the joined peer room, and offers both
 * clearings as steps of the session wipe. The host path first reads the room id out of its record,
 * because the host token is deleted by that id, and removes the record last. The guest path has no
 * token to look up and just removes its record.
 */
#include "app/features/speaking_peer/data/session_record_wipes.h"

#include "app/models/logging/log.h"
#include "app/storage/app_support_directory.h"
#include "app/storage/process_stores.h"
#include "app/storage/vx_secure_storage.h"

namespace sorvani::app {

std::optional<std::string> activePeerRoomId(const prefs::PreferenceStore& store, const std::string& key) {
  auto v = readStoredJson(store, key);
  if (!v || !v->is_object()) return std::nullopt;
  auto room = v->find("roomId");
  auto expires = v->find("expiresAt");
  if (room == v->end() || !room->is_string() || room->get_ref<const std::string&>().empty()) return std::nullopt;
  // The date only has to parse and is not compared with the current time: an expired record still
  // yields its room id, so its host token can still be deleted.
  if (expires == v->end() || !expires->is_string() || !parseIsoDateTime(expires->get<std::string>()))
    return std::nullopt;
  return room->get<std::string>();
}

async::Task<void> clearActivePeerHostSession(prefs::PreferenceStore* store, VXSecureStorage* secure) {
  PreferenceHandle h(store);
  auto& p = h.get();
  if (auto room = activePeerRoomId(p, SpeakingPeerSessionKeys::kActiveHost)) {
    // A failed token deletion is logged and goes no further, so the record below is still removed.
    try {
      co_await appSecureStorage(secure).clearSpeakingPeerHostToken(*room);
    } catch (const std::exception& e) {
      log::warning("session wipe", std::string("clearing the peer-room host token failed: ") + e.what());
    }
  }
  co_await removeStoredKeys(p, SpeakingPeerSessionKeys::kActiveHost);
}

async::Task<void> clearActivePeerGuestSession(prefs::PreferenceStore* store) {
  PreferenceHandle h(store);
  co_await removeStoredKeys(h.get(), SpeakingPeerSessionKeys::kActiveGuest);
}

SessionWipeShare peerRoomSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  share.steps = {
      {26, "hosted peer room",
       [](P p, S secure) -> async::Task<void> { co_await clearActivePeerHostSession(p, secure); }},
      {27, "joined peer room", [](P p, S) -> async::Task<void> { co_await clearActivePeerGuestSession(p); }},
  };
  share.plainKeys = {SpeakingPeerSessionKeys::kActiveHost, SpeakingPeerSessionKeys::kActiveGuest};
  return share;
}

}  // namespace sorvani::app
