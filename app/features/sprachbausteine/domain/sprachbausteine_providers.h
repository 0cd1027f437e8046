#pragma once
// The Sprachbausteine module in the container.

#include <memory>
#include <string>
#include <vector>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "sorvani/container/container.h"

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

extern const container::Slot<std::shared_ptr<SprachbausteineRepository>> sprachbausteineRepositoryProvider;
// Cancels the history refreshes on the session's end, for as long as it lives (the feature's
// registration reads it once).
extern const container::Provider<std::shared_ptr<async::Subscription>> sprachbausteineSessionEndBinderProvider;
extern const container::Provider<std::shared_ptr<SprachbausteineService>> sprachbausteineServiceProvider;
extern const container::FutureProvider<SprachbausteineExercisePayload> sprachbausteineExercisePayloadProvider;
// The same provider object under its second name.
extern const container::FutureProvider<SprachbausteineExercisePayload>& sprachbausteineExerciseProvider;
extern const container::FutureProvider<SprachbausteineExerciseTypesResult> sprachbausteineExerciseTypesProvider;
extern const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> sprachbausteineAttemptsProvider;
extern const container::Provider<bool> sprachbausteineRefreshOnReconnectProvider;

}  // namespace sorvani::app
