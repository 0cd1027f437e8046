/*
 * Keeps writing attempts per part, plus a second stored object that maps attempt ids to part ids.
 * Both changes read the stored value, alter a local copy and write it back whole. Clearing removes
 * both keys of a bucket.
 */
#include "app/storage/writing_attempts_local_storage.h"

namespace sorvani::app {

TypedAttemptsLocalStorage::TypedAttemptsLocalStorage(std::string baseKey, PracticeStorageBucket bucket,
                                                     prefs::PreferenceStore* store)
    : AttemptsLocalStorageBase(std::move(baseKey), attempt_store_detail::ElementRule::typedAttempts, bucket, store) {}

async::Task<void> TypedAttemptsLocalStorage::appendAttempt(ExerciseAttempt attempt, std::string teilId) {
  auto value = readValue();
  // The reference points into the local value, so it must not be used once that value is moved
  // into the write.
  StoreJson& list = value[teilId];
  if (!list.is_array()) list = StoreJson::array();
  list.push_back(recordFromAttempt(attempt));
  co_await writeValue(std::move(value));
}

async::Task<void> WritingAttemptsLocalStorage::registerAttemptTeil(std::string attemptId, std::string teilId) {
  if (attemptId.empty() || teilId.empty()) co_return;
  auto& p = prefs();
  auto key = bucket_.prefsKey(kAttemptTeilBaseKey);
  auto map = readStoredObject(p, key);
  // Registering an id again replaces its part.
  map[attemptId] = teilId;
  co_await writeStoredJson(p, key, std::move(map));
}

async::Task<void> WritingAttemptsLocalStorage::clearAll() {
  co_await removeStoredKeys(prefs(), key(), bucket_.prefsKey(kAttemptTeilBaseKey));
}

async::Task<void> WritingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  // The buckets are cleared in turn; if this one throws, the exams bucket is not reached.
  co_await WritingAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await WritingAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

}  // namespace sorvani::app
