/*
 * Separates what the screens ask for from how it is fetched: an abstract repository, the
 * implementation over HTTP and device storage, and a service that forwards to whichever repository
 * it was given. The implementation shares its HTTP client and submit queue with other owners, and
 * asks a factory for the attempt store whenever it needs one. Coroutine arguments are taken by
 * value, so they outlive the caller's own strings while a task is suspended.
 */
#pragma once
// The speaking module's data layer: the part list (cached once per session), the attempt
// history per part with its server sync, and the evaluation of a transcript.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/storage/offline_submit_queue.h"
#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/features/speaking/data/speaking_teils_local_storage.h"
#include "app/features/speaking/domain/speaking_models.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// Lets the typed storage read and write parts. The specialisation has to be declared before
// anything instantiates JsonCodec for this type, so it stands ahead of the class that holds
// teils_.
template <>
struct JsonCodec<SpeakingExerciseType> {
  static SpeakingExerciseType read(const nlohmann::json& j) { return SpeakingExerciseType::fromJson(j); }
  static StoreJson write(const SpeakingExerciseType& t) { return t.toJson(); }
};

class SpeakingRepository {
 public:
  virtual ~SpeakingRepository() = default;
  virtual async::Task<std::vector<SpeakingExerciseType>> getExerciseTypes() = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string typeId) = 0;
  virtual async::Task<EvaluationResult> evaluate(std::string attemptId, int durationSeconds, int modelltestNumber,
                                                 int teilNumber, std::string transcript) = 0;
};

// The part list read from an answer body: an array of part objects (null counts as empty).
std::vector<SpeakingExerciseType> speakingTypesFromAnswer(const nlohmann::json& body);

// Runs background work that can outlast it, which is why alive_ exists beside the real state.
class SpeakingRepositoryImpl : public SpeakingRepository {
 public:
  using AttemptsStoreFactory = std::function<std::shared_ptr<SpeakingAttemptsLocalStorage>()>;
  SpeakingRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<OfflineSubmitQueue> queue,
                         AttemptsStoreFactory attempts, std::function<bool()> remoteSync,
                         prefs::PreferenceStore* store = nullptr);
  ~SpeakingRepositoryImpl() override;

  async::Task<std::vector<SpeakingExerciseType>> getExerciseTypes() override;
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string typeId) override;
  async::Task<EvaluationResult> evaluate(std::string attemptId, int durationSeconds, int modelltestNumber,
                                         int teilNumber, std::string transcript) override;
  // Used by getAttempts, either awaited or in the background; it reports no failure to its caller.
  async::Task<void> syncAttemptsFromRemote(std::string typeId);

 private:
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<OfflineSubmitQueue> queue_;
  // Must be callable and return a store, since the result is dereferenced without a check.
  AttemptsStoreFactory attempts_;
  // May be empty, which counts as remote sync being off; it is asked again on each call, so the
  // setting can change at run time.
  std::function<bool()> remoteSync_;
  SpeakingTeilsLocalStorage<SpeakingExerciseType> teils_;
  // The number means nothing; only the lifetime counts. Coroutines hold a weak_ptr to it, which
  // expires once the repository is destroyed.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Fixes the model test number to 1, so callers don't pass one. repo_ is used without a check and
// must not be null.
class SpeakingService {
 public:
  explicit SpeakingService(std::shared_ptr<SpeakingRepository> repo) : repo_(std::move(repo)) {}
  async::Task<std::vector<SpeakingExerciseType>> getExerciseTypes() { return repo_->getExerciseTypes(); }
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string typeId) { return repo_->getAttempts(typeId); }
  async::Task<EvaluationResult> evaluate(std::string attemptId, int durationSeconds, int teilNumber,
                                         std::string transcript) {
    return repo_->evaluate(std::move(attemptId), durationSeconds, 1, teilNumber, std::move(transcript));
  }

 private:
  std::shared_ptr<SpeakingRepository> repo_;
};

}  // namespace sorvani::app
