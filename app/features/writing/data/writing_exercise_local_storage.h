#pragma once
// The writing module's cached exercise content, kept for offline use like the other
// modules' (app/storage/exercise_content_caches.h): one payload per model test and part,
// and the part list.

#include <optional>
#include <string>
#include <utility>

#include "app/models/exercise_type.h"
#include "app/storage/exercise_content_caches.h"

namespace sorvani::app {

struct WritingExerciseConstants {
  static constexpr const char* kPayloadPrefix = "zarn_writing_exercise_payload_v1_";
  static std::string prefsKeyForTeil(const std::string& teilId, int modelltest) {
    return kPayloadPrefix + std::to_string(modelltest) + "_" + teilId;
  }
};

template <class Payload>
class WritingExerciseLocalStorage {
 public:
  explicit WritingExerciseLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}
  async::Task<void> savePayload(std::string teilId, Payload payload, int modelltest) {
    StoreJson value(JsonCodec<Payload>::write(payload));
    co_await writeStoredJson(handle_.get(), WritingExerciseConstants::prefsKeyForTeil(teilId, modelltest),
                             std::move(value));
  }
  async::Task<std::optional<Payload>> readPayload(std::string teilId, int modelltest) {
    co_return content_cache_detail::readOne<Payload>(handle_.get(),
                                                     WritingExerciseConstants::prefsKeyForTeil(teilId, modelltest));
  }
  // Every model test's and part's payload; the writing part list stays.
  async::Task<void> clearAll() {
    co_await removeStoredKeysWithPrefix(handle_.get(), WritingExerciseConstants::kPayloadPrefix);
  }

 private:
  PreferenceHandle handle_;
};

class WritingTeilsLocalStorage : public TeilsListLocalStorage<ExerciseType> {
 public:
  static constexpr const char* kKey = "zarn_writing_teils_v4";
  explicit WritingTeilsLocalStorage(prefs::PreferenceStore* store = nullptr) : TeilsListLocalStorage(kKey, store) {}
};

}  // namespace sorvani::app
