#pragma once
// Recordings the learner was granted, kept on the device for one content revision and one
// local day: the last granted address of each recording, and its file downloaded once into
// "listening_audio_cache" under the application's data directory.
//
// File names are made of a stable hash of revision and address and a suffix from a fixed
// list, so nothing the server sends can name a path outside the directory. Downloads go to
// a temporary file that is renamed when complete.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/features/listening/services/listening_playable_source.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

std::string listeningCacheFileSuffixForUrl(const std::string& address);
std::string listeningMimeTypeHintForUrl(const std::string& address);
// FNV-1a (64 bit) of the text: stable across runs and builds.
std::uint64_t listeningStableHash(const std::string& text);
// "2025-03-01" of the device's local date today.
std::string listeningLocalDayKey();

// A granted address that the app will not fetch (see isPlayableGrantAddress).
struct ListeningAudioAddressRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ListeningAudioCache {
 public:
  struct Options {
    std::filesystem::path directory;      // default: <app data>/listening_audio_cache
    std::function<std::string()> dayKey;  // default: listeningLocalDayKey
    std::string apiBase;                  // default: Environment::apiBaseUrl()
  };

  ListeningAudioCache(prefs::PreferenceStore* store, std::shared_ptr<http::HttpClient> client, Options options = {});
  ListeningAudioCache(const ListeningAudioCache&) = delete;
  ListeningAudioCache& operator=(const ListeningAudioCache&) = delete;

  async::Task<ListeningPlayableSource> storeGrantedPlay(std::string audioId, std::string contentRevision,
                                                        std::string address);
  // Never fails: none when the recording was never granted or cannot be fetched again.
  async::Task<std::optional<ListeningPlayableSource>> readStoredGrantedPlay(std::string audioId,
                                                                            std::string contentRevision);
  // A cached file the player could not play: deleted and unlisted, so the next play fetches it anew.
  void dropFile(const std::string& path);
  // Stops every running download (the session ended); their callers see a cancelled call.
  void cancelDownloads();

  const std::filesystem::path& directory() const { return options_.directory; }

  static async::Task<void> clearSessionData(prefs::PreferenceStore* store);

 private:
  struct Meta {
    std::string revision;
    std::string issuedAt;
    std::map<std::string, std::string> urls;
  };
  std::optional<Meta> readMeta();
  void writeMeta(const Meta& meta);
  std::map<std::string, std::string> readGranted();
  void emptyDirectory();

  prefs::PreferenceStore* store_;
  std::shared_ptr<http::HttpClient> client_;
  Options options_;
  http::CancelToken downloads_;
};

}  // namespace sorvani::app
