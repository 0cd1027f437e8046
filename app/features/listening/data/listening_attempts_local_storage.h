#pragma once
// The listening module's attempt history, per part, with the answers and answer key of
// attempts made on this device so that their review opens offline.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/storage/attempt_store_helpers.h"

namespace sorvani::app {

struct ListeningAttemptDetail {
  ExerciseAttempt attempt;
  TextMap answers;
  TextMap answerKey;
  std::optional<std::int64_t> correctCount;
  std::optional<std::int64_t> totalQuestions;
  bool timed = false;
  bool operator==(const ListeningAttemptDetail&) const = default;
};

struct ListeningAttemptUpsert {
  std::string teilId;
  ExerciseAttempt attempt;
  TextMap answers = {};
  TextMap answerKey = {};
  std::int64_t correctCount = 0;
  std::int64_t totalQuestions = 0;
  bool timed = false;
};

class ListeningAttemptsLocalStorage : public AttemptsLocalStorageBase {
 public:
  static constexpr const char* kBaseKey = "zarn_listening_attempts_v1";

  explicit ListeningAttemptsLocalStorage(PracticeStorageBucket bucket = {}, prefs::PreferenceStore* store = nullptr);

  async::Task<int> getModuleProgressPercent(std::vector<std::string> teilIds) {
    return moduleProgressOf(std::move(teilIds));
  }
  // Adds the attempt, or updates the stored one of the same id, keeping its answers, key,
  // counts and timed flag where the update brings none.
  async::Task<void> upsertAttempt(ListeningAttemptUpsert args);
  // The server's list for the part; local attempts it does not list yet stay when they carry
  // answers and an answer key. Written with the next batch of server copies (commitLater).
  async::Task<void> replaceAttempts(std::string teilId, std::vector<ExerciseAttempt> attempts);
  async::Task<std::optional<ListeningAttemptDetail>> getAttemptDetail(std::string teilId, std::string attemptId);
  async::Task<void> clearAll();

  static async::Task<void> clearAllBuckets(prefs::PreferenceStore* store);
};

// The session wipe of the attempt history and of the audio cache.
SessionWipeShare listeningSessionWipeShare();

}  // namespace sorvani::app
