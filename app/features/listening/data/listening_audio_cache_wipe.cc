/*
 * Clears the audio cache's entries in the preference store before its directory on disk, so a key
 * removal that throws ends the wipe with the files still in place.
 */
#include "app/features/listening/data/listening_audio_cache_wipe.h"

#include <filesystem>

#include "app/storage/app_support_directory.h"

namespace sorvani::app {

async::Task<void> clearListeningAudioCacheSessionData(prefs::PreferenceStore* store) {
  PreferenceHandle h(store);
  auto& p = h.get();
  co_await removeStoredKeys(p, ListeningAudioCacheKeys::kMeta);
  co_await removeStoredKeys(p, ListeningAudioCacheKeys::kCalendarDay);
  co_await removeStoredKeys(p, ListeningAudioCacheKeys::kGrantedUrls);
  std::error_code ec;
  auto dir = applicationSupportDirectory() / ListeningAudioCacheKeys::kDirectoryName;
  if (std::filesystem::exists(dir, ec)) std::filesystem::remove_all(dir, ec);
}

}  // namespace sorvani::app
