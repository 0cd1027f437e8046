#pragma once
// What the vocabulary screens need of the back end and the device, behind one interface.

#include <string>
#include <vector>

#include "app/features/vocab/domain/vocab_entities.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

class VocabRepository {
 public:
  virtual ~VocabRepository() = default;
  virtual async::Task<VocabOfTheWeek> getOfTheWeek() = 0;
  virtual async::Task<std::vector<VocabEntry>> search(std::string query) = 0;
  virtual async::Task<VocabEntry> getEntry(std::string entryId) = 0;
  virtual async::Task<void> updateProgress(std::string entryId, VocabStatus status) = 0;
  virtual async::Task<void> flushPending() = 0;
  virtual async::Task<ExerciseAttempt> saveQuizAttempt(int durationSeconds, std::string remark, int scorePercent) = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getQuizAttempts() = 0;
  // The session ended: running downloads and uploads stop and store nothing more.
  virtual void endSession() {}
};

}  // namespace sorvani::app
