#pragma once
// The speaking module's cached part list, kept for offline use like the other modules'
// (app/storage/exercise_content_caches.h).

#include "app/storage/exercise_content_caches.h"

namespace sorvani::app {

template <class SpeakingExerciseType>
class SpeakingTeilsLocalStorage : public TeilsListLocalStorage<SpeakingExerciseType> {
 public:
  static constexpr const char* kKey = "zarn_speaking_teils_v1";
  explicit SpeakingTeilsLocalStorage(prefs::PreferenceStore* store = nullptr)
      : TeilsListLocalStorage<SpeakingExerciseType>(kKey, store) {}
};

}  // namespace sorvani::app
