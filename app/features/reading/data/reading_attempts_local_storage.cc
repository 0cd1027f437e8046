#include "app/features/reading/data/reading_attempts_local_storage.h"

#include <nlohmann/json_fwd.hpp>

#include "app/features/reading/data/reading_exercise_local_storage.h"

namespace sorvani::app {

async::Task<void> ReadingAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  return clearCorrectedAttemptsInBothBuckets<ReadingAttemptsLocalStorage>(store);
}

SessionWipeShare readingSessionWipeShare() {
  // The cached content goes first of all; raw JSON stands in for the payload.
  return correctedPracticeWipeShare<ReadingAttemptsLocalStorage, ReadingExerciseLocalStorage<nlohmann::json>>(
      1, "reading exercise payloads", "reading attempts");
}

}  // namespace sorvani::app
