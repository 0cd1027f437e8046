#pragma once
// What the Sprachbausteine pages and the exams catalogue call: the repository's calls,
// passed on unchanged.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"

namespace sorvani::app {

class SprachbausteineService {
 public:
  explicit SprachbausteineService(std::shared_ptr<SprachbausteineRepository> repository)
      : repository_(std::move(repository)) {}
  async::Task<SprachbausteineExercisePayload> getExercise(int modelltestNumber = 1) {
    return repository_->getExercise(modelltestNumber);
  }
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) {
    return repository_->getAttempts(std::move(teilId));
  }
  async::Task<int> getLatestProgressPercent(std::string teilId) {
    return repository_->getLatestProgressPercent(std::move(teilId));
  }
  async::Task<std::optional<SprachbausteineAttemptDetail>> getAttemptDetail(std::string teilId, std::string attemptId) {
    return repository_->getAttemptDetail(std::move(teilId), std::move(attemptId));
  }
  async::Task<SprachbausteineSubmitResult> submitAttempt(SprachbausteineSubmitPayload payload) {
    return repository_->submitAttempt(std::move(payload));
  }

 private:
  std::shared_ptr<SprachbausteineRepository> repository_;
};

}  // namespace sorvani::app
