#pragma once
// What the reading pages and the exams catalogue call: the repository's calls, passed on
// unchanged.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/reading/data/reading_repository.h"

namespace sorvani::app {

class ReadingService {
 public:
  explicit ReadingService(std::shared_ptr<ReadingRepository> repository) : repository_(std::move(repository)) {}
  async::Task<ReadingExercisePayload> getExercise(int modelltestNumber = 1) {
    return repository_->getExercise(modelltestNumber);
  }
  async::Task<ReadingExerciseTypesResult> getExerciseTypes() { return repository_->getExerciseTypes(); }
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) {
    return repository_->getAttempts(std::move(teilId));
  }
  async::Task<int> getLatestProgressPercent(std::string teilId) {
    return repository_->getLatestProgressPercent(std::move(teilId));
  }
  async::Task<std::optional<ReadingAttemptDetail>> getAttemptDetail(std::string teilId, std::string attemptId) {
    return repository_->getAttemptDetail(std::move(teilId), std::move(attemptId));
  }
  async::Task<ReadingSubmitResult> submitLesenAttempt(ReadingLesenSubmitPayload payload) {
    return repository_->submitLesenAttempt(std::move(payload));
  }

 private:
  std::shared_ptr<ReadingRepository> repository_;
};

}  // namespace sorvani::app
