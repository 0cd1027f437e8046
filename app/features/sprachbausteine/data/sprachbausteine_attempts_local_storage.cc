#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"

#include <nlohmann/json.hpp>

#include "app/features/sprachbausteine/data/sprachbausteine_exercise_local_storage.h"

namespace sorvani::app {

async::Task<void> SprachbausteineAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  return clearCorrectedAttemptsInBothBuckets<SprachbausteineAttemptsLocalStorage>(store);
}

SessionWipeShare sprachbausteineSessionWipeShare() {
  auto share = correctedAttemptsWipeShare<SprachbausteineAttemptsLocalStorage>(7, "Sprachbausteine attempts");
  // The cached content goes just before the histories; raw JSON stands in for the payload.
  share.steps.insert(share.steps.begin(),
                     SessionWipeStep{6, "Sprachbausteine exercise payloads",
                                     [](prefs::PreferenceStore* p, VXSecureStorage*) -> async::Task<void> {
                                       co_await SprachbausteineExerciseLocalStorage<nlohmann::json>(p).clearPayload();
                                     }});
  share.keyPrefixes.push_back(SprachbausteineExerciseConstants::kPayloadPrefix);
  return share;
}

}  // namespace sorvani::app
