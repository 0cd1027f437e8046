#pragma once
// Shared pieces of the five module attempt stores and of the history synchronisation.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/practice_storage_bucket.h"
#include "app/storage/store_support.h"
#include "app/models/exercise_attempt.h"

namespace sorvani::app {

// Question -> answer texts of a stored review.
using TextMap = std::map<std::string, std::string>;

// A new list sorted newest first by the `date` text (a missing date counts as empty text,
// so undated attempts come last); equal dates keep their order.
std::vector<ExerciseAttempt> sortAttemptsNewestFirst(std::vector<ExerciseAttempt> attempts);

// One session record of the server's history. Throws StoredValueError for a value of the
// wrong JSON type.
ExerciseAttempt exerciseAttemptFromSessionJson(const nlohmann::json& record);

// "lastScore", else "last_score": the whole part clamped to 0..100 when it is a number.
std::optional<int> lastScoreFromTeilJson(const nlohmann::json& record);

ExerciseAttempt attemptFromRecord(const StoreJson& record);
StoreJson recordFromAttempt(const ExerciseAttempt& attempt);

namespace attempt_store_detail {

// How the elements of a part's array are taken when the stored value is read.
enum class ElementRule {
  objectsElseEmptyRecord,  // listening: objects are copied, anything else becomes {}
  objectsOnly,             // reading, Sprachbausteine: other elements are skipped
  typedAttempts,           // writing, speaking: every element must read as an attempt
};

// teil id -> array of records. Undecodable text or a value that is not an object reads as
// empty; entries whose value is not an array are skipped.
StoreJson readAttemptsValue(const prefs::PreferenceStore& store, const std::string& key, ElementRule rule);

// The part's attempts, newest first.
std::vector<ExerciseAttempt> attemptsOfPart(const StoreJson& value, const std::string& teilId);

// The id of a record as text, empty when it has none.
std::string recordId(const StoreJson& record);

}  // namespace attempt_store_detail

// Writes every attempt store's pending server copies now (before the process ends).
void commitPendingValues();

// Common operations of every attempt store; each store adds its own writes.
class AttemptsLocalStorageBase {
 public:
  AttemptsLocalStorageBase(std::string baseKey, attempt_store_detail::ElementRule rule, PracticeStorageBucket bucket,
                           prefs::PreferenceStore* store);

  const PracticeStorageBucket& bucket() const noexcept { return bucket_; }
  std::string key() const { return bucket_.prefsKey(baseKey_); }

  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId);
  // The newest attempt's score clamped to 0..100; 0 when the part has none.
  async::Task<int> getLatestProgressPercent(std::string teilId);
  // The same for each part of a list, in its order, over one read of the stored value.
  async::Task<std::vector<int>> getLatestProgressPercents(std::vector<std::string> teilIds);

 protected:
  async::Task<int> moduleProgressOf(std::vector<std::string> teilIds);
  // The part's list becomes the given attempts' plain records; other parts are untouched.
  async::Task<void> replacePlain(std::string teilId, std::vector<ExerciseAttempt> attempts);
  // The stored value, decoded once and kept while nothing else writes the key: a change
  // edits it in place and then commits, without suspending in between.
  StoreJson& value();
  // Writes the value now and waits until it is on disk.
  async::Task<void> commit();
  // The server's copy of a history: written with the changes that follow it, so that a
  // thousand parts synchronised one after the other cost a few writes of the value, not a
  // thousand. A session that ends first drops it.
  void commitLater();
  prefs::PreferenceStore& prefs() { return handle_.get(); }

  std::string baseKey_;
  attempt_store_detail::ElementRule rule_;
  PracticeStorageBucket bucket_;
  PreferenceHandle handle_;
};

}  // namespace sorvani::app
