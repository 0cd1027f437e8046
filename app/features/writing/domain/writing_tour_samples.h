#pragma once
// The writing module's sample content while the guided tour runs: one part, one task, a
// few sample attempts and the sample correction of the tour's result preview. Nothing of it
// is stored or sent.

#include <string>
#include <vector>

#include "app/features/writing/domain/writing_correction.h"
#include "app/features/writing/domain/writing_exercise_payload.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"

namespace sorvani::app {

struct WritingMockData {
  static std::vector<ExerciseType> exerciseTypes();
  static std::vector<ExerciseAttempt> attemptsFor(const std::string& teilId);
};

// What the writing page's answer field holds during the tour.
inline constexpr const char* kWritingTourSampleText = "Liebe Freunde, ich schreibe Ihnen einen kurzen Brief zum Uben.";
// The tour's writing task, the same for every part.
WritingExercisePayload writingTourExerciseFor(const std::string& teil);
// The attempt and part whose correction the tour's result preview shows.
inline constexpr const char* kWritingTourAttemptId = "product-tour-writing";
inline constexpr const char* kWritingTourTeilId = "1";
WritingCorrectionResult writingTourSampleCorrection();

}  // namespace sorvani::app
