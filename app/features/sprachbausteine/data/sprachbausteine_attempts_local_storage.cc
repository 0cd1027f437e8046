#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"

namespace sorvani::app {

async::Task<void> SprachbausteineAttemptsLocalStorage::clearAllBuckets(prefs::PreferenceStore* store) {
  return clearCorrectedAttemptsInBothBuckets<SprachbausteineAttemptsLocalStorage>(store);
}

SessionWipeShare sprachbausteineSessionWipeShare() {
  return correctedAttemptsWipeShare<SprachbausteineAttemptsLocalStorage>(7, "Sprachbausteine attempts");
}

}  // namespace sorvani::app
