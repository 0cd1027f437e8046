#pragma once
// The writing module's attempt history, and which part each attempt belongs to.

#include <string>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/typed_attempts_local_storage.h"

namespace sorvani::app {

class WritingAttemptsLocalStorage : public TypedAttemptsLocalStorage {
 public:
  static constexpr const char* kBaseKey = "zarn_writing_attempts_v1";
  static constexpr const char* kAttemptTeilBaseKey = "zarn_writing_attempt_teil_v1";

  explicit WritingAttemptsLocalStorage(PracticeStorageBucket bucket = {}, prefs::PreferenceStore* store = nullptr)
      : TypedAttemptsLocalStorage(kBaseKey, bucket, store) {}

  async::Task<int> getModuleProgressPercent(std::vector<std::string> teilIds) {
    return moduleProgressOf(std::move(teilIds));
  }
  // Records which part an attempt belongs to; nothing when either is empty.
  async::Task<void> registerAttemptTeil(std::string attemptId, std::string teilId);
  // Both keys of the bucket.
  async::Task<void> clearAll();
  static async::Task<void> clearAllBuckets(prefs::PreferenceStore* store);
};

// The session wipe of the attempt history and of the stored corrections.
SessionWipeShare writingSessionWipeShare();

}  // namespace sorvani::app
