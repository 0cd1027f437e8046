/*
 * Separates the listening screens from where their data lives, with an abstract repository, a thin
 * service in front of it and two records for handing in an exercise. A check first sends a
 * ListeningAnswerKeyRequest; the key that comes back is stored with the answers and the score in a
 * ListeningSubmitPayload. The data operations return tasks and take their arguments by value, so a
 * suspended implementation owns what it works on.
 */
#pragma once
// The data operations of the listening module. ListeningRepositoryImpl is the only
// implementation; ListeningService forwards to it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

// What the exercise page hands over to store an attempt.
struct ListeningSubmitPayload {
  std::string attemptId;
  std::string type;
  int score = 0;
  std::string remark;
  // The exercise controller writes its clock's time here through listeningIsoUtc.
  std::string completedAt;
  int durationSeconds = 0;
  ListeningAnswers answers;
  // Stored beside the answers so that the correction of a past attempt can be shown without asking
  // for the key again.
  ListeningAnswers answerKey;
  int correctCount = 0;
  // The number of questions in the exercise, not of entries in the key, which may list further
  // ids.
  int totalQuestions = 0;
  bool timed = false;
};

struct ListeningAnswerKeyRequest {
  ListeningAnswers answers;
  std::string attemptId;
  // Names the content the answers were given to; the controller copies it from the payload on
  // screen.
  std::string contentRevision;
  int durationSeconds = 0;
  int modelltestNumber = 1;
  bool timed = false;
  std::string type;
};

class ListeningRepository {
 public:
  // Virtual because implementations are owned and destroyed through this base type.
  virtual ~ListeningRepository() = default;
  virtual async::Task<ListeningExerciseTypesResult> getExerciseTypes(int modelltestNumber) = 0;
  virtual async::Task<ListeningExercisePayload> getExercise(std::string teilId, int modelltestNumber) = 0;
  // The grant with an absolute address.
  virtual async::Task<ListeningAudioPlay> playAudio(std::string audioId) = 0;
  virtual async::Task<ListeningSubmitResult> fetchAnswerKey(ListeningAnswerKeyRequest request) = 0;
  virtual async::Task<void> saveAttempt(ListeningSubmitPayload payload) = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) = 0;
  virtual async::Task<void> syncAttemptsFromRemote(std::string teilId) = 0;
  virtual async::Task<std::optional<ListeningAttemptDetail>> getAttemptDetail(std::string teilId,
                                                                              std::string attemptId) = 0;
  // The session ended: history refreshes still on their way are cancelled.
  virtual void endSession() {}
};

// Forwards every operation but the history sync.
class ListeningService {
 public:
  // The operations dereference the repository without a test, so it must not be null.
  explicit ListeningService(std::shared_ptr<ListeningRepository> repository) : repository_(std::move(repository)) {}
  async::Task<ListeningExerciseTypesResult> getExerciseTypes(int modelltestNumber) {
    return repository_->getExerciseTypes(modelltestNumber);
  }
  // Callers that name no model test get number 1, the same default as in
  // ListeningAnswerKeyRequest.
  async::Task<ListeningExercisePayload> getExercise(std::string teilId, int modelltestNumber = 1) {
    return repository_->getExercise(std::move(teilId), modelltestNumber);
  }
  async::Task<ListeningAudioPlay> playAudio(std::string audioId) { return repository_->playAudio(std::move(audioId)); }
  async::Task<ListeningSubmitResult> fetchAnswerKey(ListeningAnswerKeyRequest request) {
    return repository_->fetchAnswerKey(std::move(request));
  }
  async::Task<void> saveAttempt(ListeningSubmitPayload payload) { return repository_->saveAttempt(std::move(payload)); }
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) {
    return repository_->getAttempts(std::move(teilId));
  }
  async::Task<std::optional<ListeningAttemptDetail>> getAttemptDetail(std::string teilId, std::string attemptId) {
    return repository_->getAttemptDetail(std::move(teilId), std::move(attemptId));
  }

 private:
  std::shared_ptr<ListeningRepository> repository_;
};

}  // namespace sorvani::app
