#pragma once
// The vocabulary feature's local data: the last week answer, the word statuses, the
// status changes not yet accepted by the server, and the quiz results.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/store_support.h"
#include "app/models/exercise_attempt.h"

namespace sorvani::app {

struct VocabWeekCache {
  DateTime fetchedAt;
  std::string lang;
  nlohmann::json payload;
  bool operator==(const VocabWeekCache&) const = default;
};

// entry id -> status id, in stored order.
using VocabStatusMap = std::vector<std::pair<std::string, std::string>>;

class VocabLocalStorage {
 public:
  static constexpr const char* kWeekKey = "zarn_vocab_of_the_week_v1";
  static constexpr const char* kProgressKey = "zarn_vocab_progress_v1";
  static constexpr const char* kPendingKey = "zarn_vocab_progress_pending_v1";
  static constexpr const char* kQuizAttemptsKey = "zarn_vocab_quiz_attempts_v1";

  explicit VocabLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<void> saveWeek(nlohmann::json payload, DateTime fetchedAt, std::string lang);
  async::Task<std::optional<VocabWeekCache>> readWeek();
  async::Task<VocabStatusMap> readProgress();
  async::Task<void> setProgress(std::string entryId, std::string statusId);
  async::Task<VocabStatusMap> readPending();
  async::Task<void> setPending(std::string entryId, std::string statusId);
  // Only when the word is still pending with this status: a newer change stays pending.
  async::Task<void> removePending(std::string entryId, std::string statusId);
  // Pending words keep their local status; words the server does not mention are untouched.
  async::Task<void> mergeRemoteProgress(VocabStatusMap remote);
  async::Task<ExerciseAttempt> appendQuizAttempt(ExerciseAttempt attempt);
  async::Task<std::vector<ExerciseAttempt>> readQuizAttempts();
  async::Task<void> clearAll();

 private:
  StoreJson readMap(const char* key);
  PreferenceHandle handle_;
};

// The session wipe of the vocabulary stores.
SessionWipeShare vocabSessionWipeShare();

}  // namespace sorvani::app
