#include "app/features/reading/data/reading_attempts_local_storage.h"

namespace sorvani::app {

async::Task<void> ReadingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  return clearCorrectedAttemptsInBothBuckets<ReadingAttemptsLocalStorage>(store);
}

SessionWipeShare readingSessionWipeShare() {
  return correctedAttemptsWipeShare<ReadingAttemptsLocalStorage>(2, "reading attempts");
}

}  // namespace sorvani::app
