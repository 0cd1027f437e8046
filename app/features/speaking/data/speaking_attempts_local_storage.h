#pragma once
// The speaking module's attempt history.

#include "app/storage/app_session_local_storage.h"
#include "app/storage/typed_attempts_local_storage.h"

namespace sorvani::app {

class SpeakingAttemptsLocalStorage : public TypedAttemptsLocalStorage {
 public:
  static constexpr const char* kBaseKey = "zarn_speaking_attempts_v1";

  explicit SpeakingAttemptsLocalStorage(PracticeStorageBucket bucket = {}, prefs::PreferenceStore* store = nullptr)
      : TypedAttemptsLocalStorage(kBaseKey, bucket, store) {}

  async::Task<void> clearAll();
  static async::Task<void> clearAllBuckets(prefs::PreferenceStore* store);
};

// The session wipe of the attempt history.
SessionWipeShare speakingSessionWipeShare();

}  // namespace sorvani::app
