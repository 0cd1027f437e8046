/*
 * Appends an attempt to the list under its part id, inside the value obtained from the base class,
 * then awaits the commit.
 */
#include "app/storage/typed_attempts_local_storage.h"

namespace sorvani::app {

TypedAttemptsLocalStorage::TypedAttemptsLocalStorage(std::string baseKey, PracticeStorageBucket bucket,
                                                     prefs::PreferenceStore* store)
    : AttemptsLocalStorageBase(std::move(baseKey), attempt_store_detail::ElementRule::typedAttempts, bucket, store) {}

async::Task<void> TypedAttemptsLocalStorage::appendAttempt(ExerciseAttempt attempt, std::string teilId) {
  StoreJson& list = value()[teilId];
  // Indexing a missing key creates null, so this covers both a new part and a wrongly shaped
  // entry.
  if (!list.is_array()) list = StoreJson::array();
  list.push_back(recordFromAttempt(attempt));
  co_await commit();
}

}  // namespace sorvani::app
