#pragma once
// The Sprachbausteine gap-fill content, one payload per model test, kept for offline use
// like the other modules' exercise content (app/storage/exercise_content_caches.h).

#include "app/storage/exercise_content_caches.h"

namespace sorvani::app {

struct SprachbausteineExerciseConstants {
  static constexpr const char* kPayloadPrefix = "zarn_sprachbausteine_exercise_payload_v1_";
};

template <class Payload>
using SprachbausteineExerciseLocalStorage = ModelltestPayloadLocalStorage<Payload, SprachbausteineExerciseConstants>;

}  // namespace sorvani::app
