/*
 * Clears the speaking module's stored data and describes that work to the session wipe, as steps
 * to run plus the key names they cover.
 */
#include "app/features/speaking/data/speaking_attempts_local_storage.h"

#include <nlohmann/json.hpp>

#include "app/features/speaking/data/speaking_teils_local_storage.h"

namespace sorvani::app {

async::Task<void> SpeakingAttemptsLocalStorage::clearAll() { co_await removeStoredKeys(prefs(), key()); }

// clearAll works on its own object's key, so each bucket needs a storage of its own; each
// temporary lives until its co_await has finished.
async::Task<void> SpeakingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  co_await SpeakingAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await SpeakingAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

SessionWipeShare speakingSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  share.steps = {
      {11, "speaking attempts",
       [](P p, S) -> async::Task<void> { co_await SpeakingAttemptsLocalStorage::clearAllBuckets(p); }},
      // Raw JSON stands in for the speaking part type: the step only clears the key.
      {23, "speaking part list",
       [](P p, S) -> async::Task<void> { co_await SpeakingTeilsLocalStorage<nlohmann::json>(p).clearTypes(); }},
  };
  // The part list has one fixed key, while the attempts are given by base key because they are
  // kept per bucket.
  share.plainKeys = {SpeakingTeilsLocalStorage<nlohmann::json>::kKey};
  share.bucketedBaseKeys = {SpeakingAttemptsLocalStorage::kBaseKey};
  return share;
}

}  // namespace sorvani::app
