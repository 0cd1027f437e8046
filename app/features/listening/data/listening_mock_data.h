#pragma once
// Constant sample content of the listening module, used while the guided tour runs.

#include <string>
#include <vector>

#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/models/exercise_attempt.h"

namespace sorvani::app {

struct ListeningMockData {
  static std::vector<ExerciseType> exerciseTypes();
  static std::vector<ExerciseAttempt> attemptsFor(const std::string& teilId);
  static ListeningExercisePayload exercisePayloadFor(const std::string& teilId);
};

}  // namespace sorvani::app
