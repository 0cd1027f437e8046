/*
 * Erases the stored speaking attempts, for one bucket or for both in turn.
 */
#include "app/storage/speaking_attempts_local_storage.h"

namespace sorvani::app {

async::Task<void> SpeakingAttemptsLocalStorage::clearAll() { co_await removeStoredKeys(prefs(), key()); }

// A failure on the module copy propagates before the exams copy is touched.
async::Task<void> SpeakingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  co_await SpeakingAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await SpeakingAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

}  // namespace sorvani::app
