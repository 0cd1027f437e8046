#pragma once
// The data side of the reading module: the cached model test, the parts' attempt
// histories (stored, queued and refreshed from the server) and the submission of a part.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/reading/data/reading_exercise_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/features/reading/domain/reading_corrections.h"
#include "app/features/reading/domain/reading_exercise_payload.h"
#include "app/sync/corrected_practice_repository.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

struct ReadingLesenSubmitPayload : CorrectedSubmission<ReadingAnswers, ReadingCorrectionItem> {
  std::string id;
  int totalQuestions = 0;
  nlohmann::ordered_json toJson() const;
};

struct ReadingSubmitResult {
  int score = 0;
  std::string attemptId;  // the identifier the attempt was stored under; not read from JSON
  // "score": a number cut toward zero; absent or null 0; anything else fails.
  static ReadingSubmitResult fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const { return {{"score", score}}; }
  std::string toString() const { return "ReadingSubmitResult(score: " + std::to_string(score) + ")"; }
  bool operator==(const ReadingSubmitResult& o) const { return score == o.score; }
};

using ReadingAttemptDetail = CorrectedAttemptDetail<ReadingCorrectionItem>;

using ReadingExerciseTypesResult = CorrectedExerciseTypesResult;

using ReadingResultArgs = CorrectedResultArgs<ReadingCorrectionItem>;

class ReadingRepository {
 public:
  virtual ~ReadingRepository() = default;
  virtual async::Task<ReadingExercisePayload> getExercise(int modelltestNumber = 1) = 0;
  virtual async::Task<ReadingExerciseTypesResult> getExerciseTypes() = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) = 0;
  virtual async::Task<void> syncAttemptsFromRemote(std::string teilId) = 0;
  virtual async::Task<int> getLatestProgressPercent(std::string teilId) = 0;
  virtual async::Task<std::optional<ReadingAttemptDetail>> getAttemptDetail(std::string teilId,
                                                                            std::string attemptId) = 0;
  virtual async::Task<ReadingSubmitResult> submitLesenAttempt(ReadingLesenSubmitPayload payload) = 0;
  // The session ended: history refreshes still on their way are cancelled.
  virtual void endSession() {}
};

class ReadingRepositoryImpl
    : public CorrectedPracticeRepository<ReadingRepository, ReadingExercisePayload,
                                         ReadingExerciseLocalStorage<ReadingExercisePayload>, ReadingCorrectionItem> {
 public:
  using StoreFactory = std::function<std::shared_ptr<ReadingAttemptsLocalStorage>()>;
  ReadingRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<OfflineSubmitQueue> queue,
                        StoreFactory attemptsStore, std::function<bool()> remoteSyncEnabled,
                        prefs::PreferenceStore* prefs = nullptr);

  async::Task<ReadingExercisePayload> getExercise(int modelltestNumber = 1) override;
  async::Task<ReadingExerciseTypesResult> getExerciseTypes() override;
  async::Task<ReadingSubmitResult> submitLesenAttempt(ReadingLesenSubmitPayload payload) override;

  // The body the submission sends, in its key order.
  static nlohmann::ordered_json submitBody(const ReadingLesenSubmitPayload& payload);
};

// The "teilNumber" query value: the id as a number when it reads as one.
std::string readingTeilNumberQuery(const std::string& teilId);

}  // namespace sorvani::app
