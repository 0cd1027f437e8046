#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"

namespace sorvani::app {

async::Task<void> SprachbausteineAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  co_await SprachbausteineAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await SprachbausteineAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

SessionWipeShare sprachbausteineSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  share.steps = {
      {SessionWipePlace::sprachbausteineAttempts, "Sprachbausteine attempts",
       [](P p, S) -> async::Task<void> { co_await SprachbausteineAttemptsLocalStorage::clearAllBuckets(p); }},
  };
  share.bucketedBaseKeys = {SprachbausteineAttemptsLocalStorage::kBaseKey};
  return share;
}

}  // namespace sorvani::app
