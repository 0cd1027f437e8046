#pragma once
// The listening audio cache's keys and its session wipe. The cache itself calls the wipe
// for the same clean-up.

#include "app/storage/app_session_local_storage.h"
#include "app/storage/store_support.h"

namespace sorvani::app {

struct ListeningAudioCacheKeys {
  static constexpr const char* kMeta = "listening_audio_cache_meta_v2";
  static constexpr const char* kCalendarDay = "listening_audio_cache_calendar_day_v1";
  static constexpr const char* kGrantedUrls = "listening_granted_audio_urls_v1";
  static constexpr const char* kDirectoryName = "listening_audio_cache";
};

// Removes the three keys (failures passed on), then deletes the cache directory with its
// contents when it exists (failures ignored).
async::Task<void> clearListeningAudioCacheSessionData(prefs::PreferenceStore* store);

}  // namespace sorvani::app
