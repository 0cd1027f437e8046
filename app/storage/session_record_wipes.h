#pragma once
// Session-wipe steps of stores that belong to other modules: the listening audio cache
// and the peer-room records. Their modules' classes call these for the same clean-up.

#include <string>

#include "app/storage/store_support.h"

namespace sorvani::app {

class VXSecureStorage;

struct ListeningAudioCacheKeys {
  static constexpr const char* kMeta = "listening_audio_cache_meta_v2";
  static constexpr const char* kCalendarDay = "listening_audio_cache_calendar_day_v1";
  static constexpr const char* kGrantedUrls = "listening_granted_audio_urls_v1";
  static constexpr const char* kDirectoryName = "listening_audio_cache";
};

struct SpeakingPeerSessionKeys {
  static constexpr const char* kActiveHost = "speaking_peer_active_host_session";
  static constexpr const char* kActiveGuest = "speaking_peer_active_guest_session";
};

// Removes the three keys (failures passed on), then deletes the cache directory with its
// contents when it exists (failures ignored).
async::Task<void> clearListeningAudioCacheSessionData(prefs::PreferenceStore* store);

// The room id of the stored host or guest record, when the record is readable:
// {"roomId": non-empty text, "expiresAt": a date-time text}.
std::optional<std::string> activePeerRoomId(const prefs::PreferenceStore& store, const std::string& key);

// Deletes the host token of the stored host room (failures ignored), then the record.
async::Task<void> clearActivePeerHostSession(prefs::PreferenceStore* store, VXSecureStorage* secure);
async::Task<void> clearActivePeerGuestSession(prefs::PreferenceStore* store);

}  // namespace sorvani::app
