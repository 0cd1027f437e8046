#pragma once
// The Sprachbausteine gap-fill content, one payload per model test, kept for offline use
// like the other modules' exercise content (app/storage/exercise_content_caches.h).

#include <optional>
#include <string>
#include <utility>

#include "app/storage/exercise_content_caches.h"

namespace sorvani::app {

struct SprachbausteineExerciseConstants {
  static constexpr const char* kPayloadPrefix = "zarn_sprachbausteine_exercise_payload_v1_";
  static std::string prefsKeyExercisePayload(int modelltest) { return kPayloadPrefix + std::to_string(modelltest); }
};

template <class Payload>
class SprachbausteineExerciseLocalStorage {
 public:
  explicit SprachbausteineExerciseLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}
  async::Task<void> savePayload(Payload payload, int modelltest) {
    StoreJson value(JsonCodec<Payload>::write(payload));
    if (!content_cache_detail::withinPayloadCap(value)) co_return;
    co_await writeStoredJson(handle_.get(), SprachbausteineExerciseConstants::prefsKeyExercisePayload(modelltest),
                             std::move(value));
  }
  async::Task<std::optional<Payload>> readPayload(int modelltest) {
    co_return content_cache_detail::readOne<Payload>(
        handle_.get(), SprachbausteineExerciseConstants::prefsKeyExercisePayload(modelltest));
  }
  async::Task<void> clearPayload() {
    co_await removeStoredKeysWithPrefix(handle_.get(), SprachbausteineExerciseConstants::kPayloadPrefix);
  }

 private:
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
