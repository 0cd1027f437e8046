#pragma once
// What the reading pages and the exams catalogue call: the repository's calls, passed on
// unchanged.

#include <memory>
#include <utility>

#include "app/features/reading/data/reading_repository.h"

namespace sorvani::app {

class ReadingService : public CorrectedPracticeService<ReadingRepository> {
 public:
  using CorrectedPracticeService::CorrectedPracticeService;
  async::Task<ReadingExerciseTypesResult> getExerciseTypes() { return repository_->getExerciseTypes(); }
  async::Task<ReadingSubmitResult> submitLesenAttempt(ReadingLesenSubmitPayload payload) {
    return repository_->submitLesenAttempt(std::move(payload));
  }
};

}  // namespace sorvani::app
