#pragma once
// The reading module's attempt history, with the answers and corrections of each attempt.

#include <string>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/corrected_attempts_local_storage.h"

namespace sorvani::app {

class ReadingAttemptsLocalStorage : public CorrectedAttemptsLocalStorage {
 public:
  static constexpr const char* kBaseKey = "zarn_reading_attempts_v1";
  explicit ReadingAttemptsLocalStorage(PracticeStorageBucket bucket = {}, prefs::PreferenceStore* store = nullptr)
      : CorrectedAttemptsLocalStorage(kBaseKey, "totalQuestions", bucket, store) {}

  async::Task<int> getModuleProgressPercent(std::vector<std::string> teilIds) {
    return moduleProgressOf(std::move(teilIds));
  }
  static async::Task<void> clearAllBuckets(prefs::PreferenceStore* store);
};

// The session wipe of the cached content and the attempt history.
SessionWipeShare readingSessionWipeShare();

}  // namespace sorvani::app
