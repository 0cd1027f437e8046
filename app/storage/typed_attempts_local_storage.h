#pragma once
// Attempt histories of plain attempts, without review data, shared by writing and speaking.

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

}  // namespace sorvani::app
