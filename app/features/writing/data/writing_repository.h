/*
 * Splits access to writing exercises into an abstract interface, an implementation that keeps the
 * HTTP client, the submit queue and the device stores together, and a thin service that forwards
 * to the repository it was given. The attempt id ties the steps together: it goes in with the
 * submission, is registered under a part, and later finds the completed attempt and its
 * correction. These operations return an async::Task to be awaited, except lastPolledCorrection,
 * which answers at once from what an earlier fetchCompletedAttempt found.
 */
#pragma once
// The writing module's data layer: task, submit and sessions over REST, with the device
// caches in front of them and the learner's attempt history per part.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/offline_submit_queue.h"
#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "app/features/writing/data/writing_correction_local_storage.h"
#include "app/features/writing/data/writing_exercise_local_storage.h"
#include "app/features/writing/domain/writing_correction.h"
#include "app/features/writing/domain/writing_exercise_payload.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

using WritingCorrectionStore = WritingCorrectionLocalStorage<WritingCorrectionResult>;
using WritingPayloadStore = WritingExerciseLocalStorage<WritingExercisePayload>;

// An inline constant has one definition across all files that include this header; the tour
// samples use it as their image path too.
inline constexpr const char* kWritingModuleImageFallback = "assets/images/modules/schreiben_mt1_teil1.jpg";

// The defaulted comparison goes through the list element by element, so the same types in another
// order compare unequal.
struct WritingExerciseTypesResult {
  std::vector<ExerciseType> types;
  bool operator==(const WritingExerciseTypesResult&) const = default;
};

ExerciseType exerciseTypeFromWritingPayload(const WritingExercisePayload& payload);
// Takes the list by value and returns a list, so a caller can pass a temporary and must use the
// result; its own copy is not changed.
std::vector<ExerciseType> exerciseTypesWithModuleImageFallback(std::vector<ExerciseType> types);

// A task request answered without a body.
struct WritingStateError : std::logic_error {
  using std::logic_error::logic_error;
};

class WritingRepository {
 public:
  // Lets an implementation be destroyed through a pointer to this interface.
  virtual ~WritingRepository() = default;
  virtual async::Task<WritingExerciseTypesResult> getExerciseTypes(int modelltest) = 0;
  // Strings are taken by value here and in the other tasks: a coroutine keeps copies of such
  // parameters in its frame, while a reference could dangle once the caller has moved on.
  virtual async::Task<WritingExercisePayload> getExercise(std::string teilId, int modelltest) = 0;
  // Three strings in a row, so the compiler cannot notice a swap: the order is exercise, text,
  // attempt.
  virtual async::Task<std::string> submitExercise(std::string exerciseId, std::string content,
                                                  std::string attemptId) = 0;
  virtual async::Task<void> registerSubmittedAttempt(std::string attemptId, std::string teilId) = 0;
  virtual async::Task<void> saveCompletedAttempt(ExerciseAttempt attempt, std::string teilId) = 0;
  virtual async::Task<std::optional<ExerciseAttempt>> fetchCompletedAttempt(std::string attemptId) = 0;
  // An empty optional means that no correction was found, which the configuration page answers
  // with a notice; a failure arrives as an exception instead.
  virtual async::Task<std::optional<WritingCorrectionResult>> fetchCorrectionResult(std::string attemptId,
                                                                                    std::string teilId) = 0;
  // The correction found by the last fetchCompletedAttempt for this id, when complete (the
  // poll road caches it like the push road).
  virtual std::optional<WritingCorrectionResult> lastPolledCorrection(const std::string& attemptId) = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) = 0;
  virtual async::Task<int> getLatestProgressPercent(std::string teilId) = 0;
};

class WritingRepositoryImpl : public WritingRepository {
 public:
  using AttemptsStoreFactory = std::function<std::shared_ptr<WritingAttemptsLocalStorage>()>;
  WritingRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<OfflineSubmitQueue> queue,
                        AttemptsStoreFactory attempts, std::function<bool()> remoteSync,
                        prefs::PreferenceStore* store = nullptr);

  async::Task<WritingExerciseTypesResult> getExerciseTypes(int modelltest) override;
  async::Task<WritingExercisePayload> getExercise(std::string teilId, int modelltest) override;
  async::Task<std::string> submitExercise(std::string exerciseId, std::string content, std::string attemptId) override;
  async::Task<void> registerSubmittedAttempt(std::string attemptId, std::string teilId) override;
  async::Task<void> saveCompletedAttempt(ExerciseAttempt attempt, std::string teilId) override;
  async::Task<std::optional<ExerciseAttempt>> fetchCompletedAttempt(std::string attemptId) override;
  async::Task<std::optional<WritingCorrectionResult>> fetchCorrectionResult(std::string attemptId,
                                                                            std::string teilId) override;
  std::optional<WritingCorrectionResult> lastPolledCorrection(const std::string& attemptId) override;
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) override;
  async::Task<int> getLatestProgressPercent(std::string teilId) override;
  // Replaces the part's history with the server's, keeping local attempts it does not list yet.
  async::Task<void> syncAttemptsFromRemote(std::string teilId);

  // Hands out a reference to a member, valid only while this repository lives.
  WritingCorrectionStore& corrections() { return corrections_; }

 private:
  async::Task<std::vector<nlohmann::json>> fetchSessions(std::optional<std::string> teil);
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<OfflineSubmitQueue> queue_;
  // A factory rather than a store, so the store can be obtained at the time of use instead of
  // being fixed at construction.
  AttemptsStoreFactory attempts_;
  // A function rather than a flag, so the answer may change during the repository's lifetime.
  std::function<bool()> remoteSync_;
  WritingTeilsLocalStorage teils_;
  WritingPayloadStore payloads_;
  WritingCorrectionStore corrections_;
  std::map<std::string, WritingCorrectionResult> polled_;
  // A weak_ptr taken from this expires with the repository unless someone else holds a copy. Being
  // declared last, it is destroyed first, before the stores above.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Forwards calls without adding state or checks. getLatestProgressPercent has no counterpart here
// and is reached through repository().
class WritingService {
 public:
  // The repository must not be null, because the forwarding methods dereference it unchecked.
  explicit WritingService(std::shared_ptr<WritingRepository> repo) : repo_(std::move(repo)) {}
  // Returns the repository's task itself instead of awaiting it, so results and exceptions reach
  // the caller unchanged.
  async::Task<WritingExerciseTypesResult> getExerciseTypes(int m) { return repo_->getExerciseTypes(m); }
  async::Task<WritingExercisePayload> getExercise(std::string t, int m) { return repo_->getExercise(t, m); }
  async::Task<std::string> submitExercise(std::string e, std::string c, std::string a) {
    return repo_->submitExercise(e, c, a);
  }
  async::Task<void> registerSubmittedAttempt(std::string a, std::string t) {
    return repo_->registerSubmittedAttempt(a, t);
  }
  async::Task<void> saveCompletedAttempt(ExerciseAttempt a, std::string t) { return repo_->saveCompletedAttempt(a, t); }
  async::Task<std::optional<ExerciseAttempt>> fetchCompletedAttempt(std::string a) {
    return repo_->fetchCompletedAttempt(a);
  }
  async::Task<std::optional<WritingCorrectionResult>> fetchCorrectionResult(std::string a, std::string t) {
    return repo_->fetchCorrectionResult(a, t);
  }
  std::optional<WritingCorrectionResult> lastPolledCorrection(const std::string& a) {
    return repo_->lastPolledCorrection(a);
  }
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string t) { return repo_->getAttempts(t); }
  std::shared_ptr<WritingRepository> repository() const { return repo_; }

 private:
  std::shared_ptr<WritingRepository> repo_;
};

}  // namespace sorvani::app
