#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"

#include <nlohmann/json_fwd.hpp>

#include "app/features/sprachbausteine/data/sprachbausteine_exercise_local_storage.h"

namespace sorvani::app {

async::Task<void> SprachbausteineAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  return clearCorrectedAttemptsInBothBuckets<SprachbausteineAttemptsLocalStorage>(store);
}

SessionWipeShare sprachbausteineSessionWipeShare() {
  // The cached content goes just before the histories; raw JSON stands in for the payload.
  return correctedPracticeWipeShare<SprachbausteineAttemptsLocalStorage,
                                    SprachbausteineExerciseLocalStorage<nlohmann::json>>(
      6, "Sprachbausteine exercise payloads", "Sprachbausteine attempts");
}

}  // namespace sorvani::app
