/*
 * Erases both copies of this module's attempt history, the exams one only after the module one was
 * cleared without failure.
 */
#include "app/storage/sprachbausteine_attempts_local_storage.h"

namespace sorvani::app {

async::Task<void> SprachbausteineAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  co_await SprachbausteineAttemptsLocalStorage(PracticeStorageBucket::forModule(), store).clearAll();
  co_await SprachbausteineAttemptsLocalStorage(PracticeStorageBucket::forExams(), store).clearAll();
}

}  // namespace sorvani::app
