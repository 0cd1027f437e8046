#pragma once
// What the Sprachbausteine pages and the exams catalogue call: the repository's calls,
// passed on unchanged.

#include <memory>
#include <utility>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"

namespace sorvani::app {

class SprachbausteineService : public CorrectedPracticeService<SprachbausteineRepository> {
 public:
  using CorrectedPracticeService::CorrectedPracticeService;
  async::Task<SprachbausteineSubmitResult> submitAttempt(SprachbausteineSubmitPayload payload) {
    return repository_->submitAttempt(std::move(payload));
  }
};

}  // namespace sorvani::app
