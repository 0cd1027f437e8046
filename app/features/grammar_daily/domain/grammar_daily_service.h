#pragma once
// The face of the grammar towards its screens: the repository's operations, the level rules
// over the progress store, the playable pools, the session finish (submitted, or graded on
// the device when it cannot be sent) and the merged history; then the container slots and
// the session end.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/features/grammar_daily/data/grammar_daily_repository.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using GrammarQcmHistory = GrammarQcmHistoryLocalStorage<GrammarDailyResultArgs>;

struct GrammarServiceLimits {
  std::chrono::milliseconds topicForExplanations{4000};
  std::chrono::milliseconds serverSessions{6000};
};

class GrammarDailyService {
 public:
  using Limits = GrammarServiceLimits;
  GrammarDailyService(std::shared_ptr<GrammarDailyRepository> repository,
                      std::shared_ptr<GrammarQcmProgressLocalStorage> progress = nullptr,
                      std::shared_ptr<GrammarQcmHistory> history = nullptr, Limits limits = {});

  async::Task<GrammarDailyTopic> getOfTheDay() { return repo_->getOfTheDay(); }
  async::Task<std::vector<GrammarDailyExercise>> getExercisesOfTheDay() { return repo_->getExercisesOfTheDay(); }
  async::Task<std::vector<GrammarDailyExercise>> getPracticeExercises(std::string d) {
    return repo_->getPracticeExercises(std::move(d));
  }
  async::Task<std::vector<GrammarPracticeLevel>> getPracticeLevels() { return repo_->getPracticeLevels(); }
  async::Task<GrammarDailyTopic> completeLesson() { return repo_->completeLesson(); }
  async::Task<std::vector<ExerciseAttempt>> getAttempts() { return repo_->getAttempts(); }
  async::Task<std::vector<ExerciseType>> getChoiceTypes() { return repo_->getChoiceTypes(); }
  async::Task<ExerciseAttempt> saveSessionAttempt(int durationSeconds, std::string remark, int score) {
    return repo_->saveSessionAttempt(durationSeconds, std::move(remark), score);
  }

  async::Task<std::int64_t> qcmNextIndex(std::string levelId);
  async::Task<void> setQcmNextIndex(std::string levelId, std::int64_t index);
  async::Task<int> qcmProgressPercent(std::string levelId, std::int64_t total);
  async::Task<std::set<std::string>> loadCompletedQcmLevelIds();
  async::Task<void> markQcmLevelCompleted(std::string levelId);
  async::Task<bool> isQcmLevelUnlocked(std::string levelId);
  async::Task<std::vector<GrammarDailyExercise>> getPlayableQcmExercises(std::string levelId);
  async::Task<std::int64_t> qcmBandTotal(std::string levelId);
  GrammarSubmitResult gradeQcmAnswer(const std::string& answer, const GrammarDailyExercise& exercise) const {
    return app::gradeQcmAnswer(answer, exercise);
  }
  async::Task<GrammarPracticeSubmitResult> finishQcmSession(GrammarAnswers answers, std::string attemptId,
                                                            std::int64_t durationSeconds, std::string levelId,
                                                            std::int64_t exerciseCount);
  async::Task<void> saveQcmResult(std::string attemptId, GrammarDailyResultArgs result);
  async::Task<std::vector<ExerciseAttempt>> getLocalPracticeSessions();
  async::Task<std::vector<ExerciseAttempt>> getPracticeSessions();
  async::Task<std::optional<GrammarDailyResultArgs>> getPracticeSessionResult(std::string attemptId);

  GrammarDailyRepository& repository() { return *repo_; }

 private:
  std::shared_ptr<GrammarDailyRepository> repo_;
  std::shared_ptr<GrammarQcmProgressLocalStorage> progress_;
  std::shared_ptr<GrammarQcmHistory> history_;
  Limits limits_;
};

extern const container::Provider<std::shared_ptr<GrammarDailyRepository>> grammarDailyRepositoryProvider;
extern const container::Provider<std::shared_ptr<GrammarDailyService>> grammarDailyServiceProvider;
extern const container::FutureProvider<GrammarDailyTopic> grammarDailyTopicProvider;
// The day's exercises and the track records: no screen shows them; the lesson page refreshes
// them when the lesson is completed.
extern const container::FutureProvider<std::vector<GrammarDailyExercise>> grammarDailyExercisesProvider;
extern const container::FutureProvider<std::vector<ExerciseType>> grammarDailyChoiceTypesProvider;
extern const container::FutureProvider<std::vector<ExerciseAttempt>> grammarDailyAttemptsProvider;
// First the local history, then the merged list.
extern const container::StreamProvider<std::vector<ExerciseAttempt>> grammarPracticeSessionsProvider;
extern const container::FutureProviderFamily<std::optional<GrammarDailyResultArgs>, std::string>
    grammarPracticeSessionResultProvider;

// The session ended: the repository's requests are cancelled and the slots dropped.
void endGrammarSession(container::Container& container);

}  // namespace sorvani::app
