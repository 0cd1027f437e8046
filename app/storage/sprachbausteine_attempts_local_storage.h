#pragma once
// The Sprachbausteine module's attempt history: like reading's, with the number of gaps.

#include <string>
#include <vector>

#include "app/storage/reading_attempts_local_storage.h"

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

}  // namespace sorvani::app
