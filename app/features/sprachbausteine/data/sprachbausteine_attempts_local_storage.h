#pragma once
// The Sprachbausteine module's attempt history: like reading's, with the number of gaps.

#include <string>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/corrected_attempts_local_storage.h"

namespace sorvani::app {

class SprachbausteineAttemptsLocalStorage : public CorrectedAttemptsLocalStorage {
 public:
  static constexpr const char* kBaseKey = "zarn_sprachbausteine_attempts_v1";
  explicit SprachbausteineAttemptsLocalStorage(PracticeStorageBucket bucket = {},
                                               prefs::PreferenceStore* store = nullptr)
      : CorrectedAttemptsLocalStorage(kBaseKey, "totalGaps", bucket, store) {}

  // Over the two fixed parts "1" and "2".
  async::Task<int> getModuleProgressPercent() { return moduleProgressOf({"1", "2"}); }
  static async::Task<void> clearAllBuckets(prefs::PreferenceStore* store);
};

// The session wipe of the cached content and the attempt history.
SessionWipeShare sprachbausteineSessionWipeShare();

}  // namespace sorvani::app
