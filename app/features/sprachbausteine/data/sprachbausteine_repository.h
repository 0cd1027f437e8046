/*
 * Declares what the module's pages can ask of the data side, and the implementation that adds
 * content loading and submission to the shared corrected-practice base. Callers hold the abstract
 * repository, pass it a submission corrected beforehand and get back a score with an attempt id.
 * Each data call returns a task, so results and errors arrive when it is awaited.
 */
#pragma once
// The data side of the Sprachbausteine module: the cached gap-fill content, the parts'
// attempt histories and the submission of a part.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/offline_submit_queue.h"
#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/features/sprachbausteine/data/sprachbausteine_exercise_local_storage.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_corrections.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"
#include "app/sync/corrected_practice_repository.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// Extends the shared submission, which supplies the model test number, part id, answers and
// duration that submitBody reads.
struct SprachbausteineSubmitPayload : CorrectedSubmission<SprachbausteineAnswers, SprachbausteineCorrectionItem> {
  std::string attemptId;
  // Optional in the type, yet submitAttempt refuses a payload where it is missing or empty.
  std::optional<std::string> contentRevision;
  // Goes to the local record through toJson and submitAndStore, not into the request body.
  int totalGaps = 0;
  nlohmann::ordered_json toJson() const;
};

// Identity is left out of both the JSON and the comparison: results with score 7 and ids "a" and
// "b" compare equal, and both write {"score": 7}.
struct SprachbausteineSubmitResult {
  int score = 0;
  std::string attemptId;
  static SprachbausteineSubmitResult fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const { return {{"score", score}}; }
  bool operator==(const SprachbausteineSubmitResult& o) const { return score == o.score; }
};

using SprachbausteineAttemptDetail = CorrectedAttemptDetail<SprachbausteineCorrectionItem>;

using SprachbausteineExerciseTypesResult = CorrectedExerciseTypesResult;

// A submission refused before anything was sent; `name` is the offending argument and
// `value` the number it carried, when it was a number.
struct SprachbausteineArgumentError : std::invalid_argument {
  // The message goes to std::invalid_argument, so a handler for that type can read it through
  // what(). A refused contentRevision leaves the value unset.
  SprachbausteineArgumentError(std::string name, const std::string& message, std::optional<int> value = std::nullopt)
      : std::invalid_argument(message), name(std::move(name)), value(value) {}
  std::string name;
  std::optional<int> value;
};

class SprachbausteineRepository {
 public:
  virtual ~SprachbausteineRepository() = default;
  virtual async::Task<SprachbausteineExercisePayload> getExercise(int modelltestNumber) = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) = 0;
  virtual async::Task<int> getLatestProgressPercent(std::string teilId) = 0;
  virtual async::Task<std::optional<SprachbausteineAttemptDetail>> getAttemptDetail(std::string teilId,
                                                                                    std::string attemptId) = 0;
  virtual async::Task<SprachbausteineSubmitResult> submitAttempt(SprachbausteineSubmitPayload payload) = 0;
  virtual async::Task<void> syncAttemptsFromRemote(std::string teilId) = 0;
  // The session ended: history refreshes still on their way are cancelled.
  virtual void endSession() {}
};

// The interface is the first argument of the shared base, which lets the base implement the
// history calls for it. What is overridden here is the part that needs the module's own parser,
// checks and body.
class SprachbausteineRepositoryImpl
    : public CorrectedPracticeRepository<SprachbausteineRepository, SprachbausteineExercisePayload,
                                         SprachbausteineExerciseLocalStorage<SprachbausteineExercisePayload>,
                                         SprachbausteineCorrectionItem> {
 public:
  using StoreFactory = std::function<std::shared_ptr<SprachbausteineAttemptsLocalStorage>()>;
  SprachbausteineRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<OfflineSubmitQueue> queue,
                                StoreFactory attemptsStore, std::function<bool()> remoteSyncEnabled,
                                prefs::PreferenceStore* prefs = nullptr);

  async::Task<SprachbausteineExercisePayload> getExercise(int modelltestNumber) override;
  async::Task<SprachbausteineSubmitResult> submitAttempt(SprachbausteineSubmitPayload payload) override;

  // Static, so the body can be built from a payload alone. It does no checking: a missing
  // contentRevision is written as "".
  static nlohmann::ordered_json submitBody(const SprachbausteineSubmitPayload& payload);
};

}  // namespace sorvani::app
