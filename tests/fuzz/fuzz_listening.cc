// Listening readers: the exercise payload, play grant and submit answer from the server, and
// the audio cache's stored meta and granted addresses. They may refuse (ModelFormatError)
// but never crash, hang or read out of bounds; an accepted payload writes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/features/listening/services/listening_audio_cache.h"
#include "sorvani/async/run.h"
#include "sorvani/json/bounded.h"

using namespace sorvani;
using namespace sorvani::app;

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  guarded([&] { listeningCacheFileSuffixForUrl(std::string(text)); });
  if (auto j = jsonread::tryParse(text)) {
    guarded([&] {
      auto p = ListeningExercisePayload::fromJson(*j);
      if (!(ListeningExercisePayload::fromJson(nlohmann::json(p.toJson())) == p)) std::abort();
    });
    guarded([&] { ListeningAudioPlay::fromJson(*j).isExpired(); });
    guarded([&] { ListeningSubmitResult::fromJson(*j); });
  }
  // The cache reads its three preferences whatever they hold.
  static prefs::PreferenceStore* store = [] {
    auto* s = new prefs::PreferenceStore("/tmp/sorvani-fuzz-listening/preferences.json");
    return s;
  }();
  store->setString("listening_audio_cache_meta_v2", std::string(text));
  store->setString("listening_granted_audio_urls_v1", std::string(text));
  ListeningAudioCache cache(store, nullptr,
                            {"/tmp/sorvani-fuzz-listening/cache", [] { return std::string("d"); }, "https://api.test"});
  guarded([&] { async::runUntilDone(cache.readStoredGrantedPlay("a", "r")); });
  return 0;
}
