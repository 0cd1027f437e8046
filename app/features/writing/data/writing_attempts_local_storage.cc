/*
 * Keeps the map from writing attempts to their parts and describes what a session wipe removes for
 * the writing module. The map is one JSON object per bucket, under a second key beside the attempt
 * history. The wipe share covers the stored data both as steps that clear it and as lists of keys.
 */
#include "app/features/writing/data/writing_attempts_local_storage.h"

#include "app/features/writing/data/writing_correction_local_storage.h"
#include "app/features/writing/data/writing_exercise_local_storage.h"

namespace sorvani::app {

async::Task<void> WritingAttemptsLocalStorage::registerAttemptTeil(std::string attemptId, std::string teilId) {
  if (attemptId.empty() || teilId.empty()) co_return;
  auto& p = prefs();
  auto key = bucket_.prefsKey(kAttemptTeilBaseKey);
  // The whole object is read, changed and written back, so other attempts keep their entries; a
  // repeated attempt id replaces its part.
  auto map = readStoredObject(p, key);
  map[attemptId] = teilId;
  co_await writeStoredJson(p, key, std::move(map));
}

async::Task<void> WritingAttemptsLocalStorage::clearAll() {
  co_await removeStoredKeys(prefs(), key(), bucket_.prefsKey(kAttemptTeilBaseKey));
}

async::Task<void> WritingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  co_await WritingAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await WritingAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

SessionWipeShare writingSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  // The steps ignore the secure storage they are handed, as they clear preferences only.
  share.steps = {
      {8, "writing part list", [](P p, S) -> async::Task<void> { co_await WritingTeilsLocalStorage(p).clearTypes(); }},
      // Raw JSON stands in for the payload: the step only clears the keys.
      {9, "writing exercise payloads",
       [](P p, S) -> async::Task<void> { co_await WritingExerciseLocalStorage<nlohmann::json>(p).clearAll(); }},
      {10, "writing attempts",
       [](P p, S) -> async::Task<void> { co_await WritingAttemptsLocalStorage::clearAllBuckets(p); }},
      {12, "writing corrections",
       [](P p, S) -> async::Task<void> { co_await WritingCorrectionLocalStorage<nlohmann::json>(p).clearAll(); }},
  };
  share.plainKeys = {WritingTeilsLocalStorage::kKey, WritingCorrectionLocalStorage<nlohmann::json>::kKey};
  // Payload keys end in model test and part, such as "2_1" for test 2, part 1, so only the prefix
  // is fixed.
  share.keyPrefixes = {WritingExerciseConstants::kPayloadPrefix};
  share.bucketedBaseKeys = {WritingAttemptsLocalStorage::kBaseKey, WritingAttemptsLocalStorage::kAttemptTeilBaseKey};
  return share;
}

}  // namespace sorvani::app
