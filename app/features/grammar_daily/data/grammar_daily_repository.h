#pragma once
// The one place where the grammar talks to the back end: the topic, the exercises and the
// practice pools of the day with their day-bound caches (single-flight fetches, the cache
// of any day when the network fails), the levels, the lesson completion with its offline
// fallback, practice submissions (never queued), the server's sessions
// and the local attempts.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/features/grammar_daily/domain/grammar_models.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

using GrammarAnswers = std::vector<std::pair<std::string, std::string>>;

class GrammarDailyRepository {
 public:
  virtual ~GrammarDailyRepository() = default;
  virtual async::Task<GrammarDailyTopic> getOfTheDay() = 0;
  virtual async::Task<std::vector<GrammarDailyExercise>> getExercisesOfTheDay() = 0;
  virtual async::Task<std::vector<GrammarDailyExercise>> getPracticeExercises(std::string difficulty) = 0;
  // Never fails: the default levels stand for any failure.
  virtual async::Task<std::vector<GrammarPracticeLevel>> getPracticeLevels() = 0;
  virtual async::Task<GrammarDailyTopic> completeLesson() = 0;
  virtual async::Task<GrammarPracticeSubmitResult> submitPracticeSession(GrammarAnswers answers, std::string attemptId,
                                                                         std::string difficulty,
                                                                         std::int64_t durationSeconds) = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getPracticeSessions() = 0;
  virtual async::Task<std::optional<GrammarDailyResultArgs>> getPracticeSessionResult(std::string attemptId) = 0;
  virtual async::Task<ExerciseAttempt> saveSessionAttempt(int durationSeconds, std::string remark, int score) = 0;
  virtual async::Task<std::vector<ExerciseAttempt>> getAttempts() = 0;
  // The two grammar tracks as fixed records, in German.
  virtual async::Task<std::vector<ExerciseType>> getChoiceTypes() = 0;
  // The session ended: requests under way are cancelled and nothing more is cached.
  virtual void endSession() = 0;
};

// How long a fetch waits for its cache writes (they go on after that) and cache reads.
struct GrammarRepositoryLimits {
  std::chrono::milliseconds persist{3000};
  std::chrono::milliseconds cacheRead{2000};
};

class GrammarDailyRepositoryImpl : public GrammarDailyRepository {
 public:
  using Limits = GrammarRepositoryLimits;
  using TextFn = std::function<std::string()>;

  static constexpr const char* kTopicPath = "/api/grammar/of-the-day";
  static constexpr const char* kExercisesPath = "/api/grammar/exercises/of-the-day";
  static constexpr const char* kPracticePath = "/api/grammar/exercises/practice";
  static constexpr const char* kLevelsPath = "/api/grammar/levels";
  static constexpr const char* kCompletePath = "/api/grammar/of-the-day/lesson/complete";
  static constexpr const char* kSubmitPath = "/api/grammar/practice/submit";
  static constexpr const char* kSessionsPath = "/api/grammar/practice/sessions";

  // `lang` gives "de", "en" or "fr"; `calendarDate` the day key (the device's local date).
  GrammarDailyRepositoryImpl(std::shared_ptr<http::HttpClient> client, TextFn lang,
                             std::shared_ptr<OfflineSubmitQueue> queue = nullptr, TextFn calendarDate = {},
                             Limits limits = {});
  ~GrammarDailyRepositoryImpl() override;

  async::Task<GrammarDailyTopic> getOfTheDay() override;
  async::Task<std::vector<GrammarDailyExercise>> getExercisesOfTheDay() override;
  async::Task<std::vector<GrammarDailyExercise>> getPracticeExercises(std::string difficulty) override;
  async::Task<std::vector<GrammarPracticeLevel>> getPracticeLevels() override;
  async::Task<GrammarDailyTopic> completeLesson() override;
  async::Task<GrammarPracticeSubmitResult> submitPracticeSession(GrammarAnswers answers, std::string attemptId,
                                                                 std::string difficulty,
                                                                 std::int64_t durationSeconds) override;
  async::Task<std::vector<ExerciseAttempt>> getPracticeSessions() override;
  async::Task<std::optional<GrammarDailyResultArgs>> getPracticeSessionResult(std::string attemptId) override;
  async::Task<ExerciseAttempt> saveSessionAttempt(int durationSeconds, std::string remark, int score) override;
  async::Task<std::vector<ExerciseAttempt>> getAttempts() override;
  async::Task<std::vector<ExerciseType>> getChoiceTypes() override;
  void endSession() override;

  // The queue id of an offline lesson completion: one per lesson (day number and topic).
  static std::string lessonCompletionQueueId(std::int64_t day, const std::string& topicId);

 private:
  struct State;
  static async::Task<GrammarDailyTopic> fetchTopic(std::shared_ptr<State> s, std::string day, std::string lang);
  static async::Task<GrammarDailyTopic> doFetchTopic(std::shared_ptr<State> s, std::string day, std::string lang);
  static async::Task<std::vector<GrammarDailyExercise>> fetchExercises(std::shared_ptr<State> s, std::string day,
                                                                       std::string lang);
  static async::Task<std::vector<GrammarDailyExercise>> doFetchExercises(std::shared_ptr<State> s, std::string day,
                                                                         std::string lang);
  static async::Task<std::vector<GrammarDailyExercise>> doFetchPractice(std::shared_ptr<State> s, std::string day,
                                                                        std::string difficulty, std::string lang);
  static async::Task<void> persistTopic(std::shared_ptr<State> s, std::string day, std::string lang,
                                        GrammarDailyTopic topic);
  static async::Task<std::optional<GrammarDailyTopic>> completeOffline(std::shared_ptr<State> s);
  std::shared_ptr<State> s_;
};

}  // namespace sorvani::app
