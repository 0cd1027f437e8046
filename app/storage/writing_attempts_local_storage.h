#pragma once
// Attempt histories of plain attempts, without review data: writing (here) and speaking.

#include <string>
#include <vector>

#include "app/storage/attempt_store_helpers.h"

namespace sorvani::app {

class TypedAttemptsLocalStorage : public AttemptsLocalStorageBase {
 public:
  async::Task<void> appendAttempt(ExerciseAttempt attempt, std::string teilId);
  async::Task<void> replaceAttempts(std::string teilId, std::vector<ExerciseAttempt> attempts) {
    return replacePlain(std::move(teilId), std::move(attempts));
  }

 protected:
  TypedAttemptsLocalStorage(std::string baseKey, PracticeStorageBucket bucket, prefs::PreferenceStore* store);
};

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

}  // namespace sorvani::app
