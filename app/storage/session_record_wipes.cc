/*
 * Removes the listening cache and the peer-room records from preferences, along with what hangs on
 * them: the cache directory and the host's secure token.
 */
#include "app/storage/session_record_wipes.h"

#include <filesystem>

#include "app/models/logging/log.h"
#include "app/storage/app_support_directory.h"
#include "app/storage/process_stores.h"
#include "app/storage/vx_secure_storage.h"

namespace sorvani::app {

async::Task<void> clearListeningAudioCacheSessionData(prefs::PreferenceStore* store) {
  PreferenceHandle h(store);
  auto& p = h.get();
  co_await removeStoredKeys(p, ListeningAudioCacheKeys::kMeta);
  co_await removeStoredKeys(p, ListeningAudioCacheKeys::kCalendarDay);
  co_await removeStoredKeys(p, ListeningAudioCacheKeys::kGrantedUrls);
  // With an error code passed, neither filesystem call throws for a file system error, so a locked
  // file does not fail the wipe.
  std::error_code ec;
  auto dir = applicationSupportDirectory() / ListeningAudioCacheKeys::kDirectoryName;
  if (std::filesystem::exists(dir, ec)) std::filesystem::remove_all(dir, ec);
}

std::optional<std::string> activePeerRoomId(const prefs::PreferenceStore& store, const std::string& key) {
  auto v = readStoredJson(store, key);
  if (!v || !v->is_object()) return std::nullopt;
  auto room = v->find("roomId");
  auto expires = v->find("expiresAt");
  if (room == v->end() || !room->is_string() || room->get_ref<const std::string&>().empty()) return std::nullopt;
  // The expiry only has to parse; it is not compared with the current time, so a room that has
  // already expired still yields its id.
  if (expires == v->end() || !expires->is_string() || !parseIsoDateTime(expires->get<std::string>()))
    return std::nullopt;
  return room->get<std::string>();
}

async::Task<void> clearActivePeerHostSession(prefs::PreferenceStore* store, VXSecureStorage* secure) {
  PreferenceHandle h(store);
  auto& p = h.get();
  // The id must be read before the record goes, as the token is looked up by it. A record without
  // `expiresAt` gives no id: the token step is skipped, yet the record is still removed.
  if (auto room = activePeerRoomId(p, SpeakingPeerSessionKeys::kActiveHost)) {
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

}  // namespace sorvani::app
