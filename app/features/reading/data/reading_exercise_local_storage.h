#pragma once
// The reading content, one payload per model test, kept for offline use like the other
// modules' exercise content (app/storage/exercise_content_caches.h).

#include "app/storage/exercise_content_caches.h"

namespace sorvani::app {

struct ReadingExerciseConstants {
  static constexpr const char* kPayloadPrefix = "zarn_reading_exercise_payload_v1_";
};

template <class Payload>
using ReadingExerciseLocalStorage = ModelltestPayloadLocalStorage<Payload, ReadingExerciseConstants>;

}  // namespace sorvani::app
