#include "app/features/reading/data/reading_attempts_local_storage.h"

namespace sorvani::app {

async::Task<void> ReadingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  co_await ReadingAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await ReadingAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

SessionWipeShare readingSessionWipeShare() {
  using P = prefs::PreferenceStore*;
  using S = VXSecureStorage*;
  SessionWipeShare share;
  share.steps = {
      {SessionWipePlace::readingAttempts, "reading attempts",
       [](P p, S) -> async::Task<void> { co_await ReadingAttemptsLocalStorage::clearAllBuckets(p); }},
  };
  share.bucketedBaseKeys = {ReadingAttemptsLocalStorage::kBaseKey};
  return share;
}

}  // namespace sorvani::app
