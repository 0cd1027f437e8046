#pragma once
// The one place where the vocabulary talks to the back end and to its store: the week
// with the learner's statuses over it (cached, single-flight download, cache of any age
// when the network fails), search with a fallback over the cached week, entries, word
// statuses stored at once and uploaded single-flight, and the local quiz history.

#include <functional>
#include <memory>
#include <string>

#include "app/features/vocab/data/vocab_local_storage.h"
#include "app/features/vocab/domain/vocab_repository.h"
#include "sorvani/async/single_flight.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

class VocabRepositoryImpl : public VocabRepository {
 public:
  using LangFn = std::function<std::string()>;
  using NowFn = std::function<DateTime()>;

  static constexpr const char* kWeekPath = "/api/vocab/of-the-week";
  static constexpr const char* kSearchPath = "/api/vocab/search";
  static constexpr std::chrono::seconds kUndatedFreshness{21600};
  static constexpr std::size_t kSearchLimit = 20;

  VocabRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<VocabLocalStorage> store, LangFn lang,
                      NowFn now = {});
  ~VocabRepositoryImpl() override;

  async::Task<VocabOfTheWeek> getOfTheWeek() override;
  async::Task<std::vector<VocabEntry>> search(std::string query) override;
  async::Task<VocabEntry> getEntry(std::string entryId) override;
  async::Task<void> updateProgress(std::string entryId, VocabStatus status) override;
  async::Task<void> flushPending() override;
  async::Task<ExerciseAttempt> saveQuizAttempt(int durationSeconds, std::string remark, int scorePercent) override;
  async::Task<std::vector<ExerciseAttempt>> getQuizAttempts() override;
  void endSession() override;

  // Whether a cached week is fresh at `now` (decided on the mapped week).
  static bool isFresh(const VocabOfTheWeek& week, DateTime fetchedAt, DateTime now);
  // Whether an upload failure refuses the status for good (the entry is dropped).
  static bool isDefiniteRefusal(int httpStatus);

 private:
  struct State;
  void startUpload();
  static async::Task<VocabOfTheWeek> downloadWeek(std::shared_ptr<State> s);
  static async::Task<void> uploadPass(std::shared_ptr<State> s);
  static async::Task<VocabOfTheWeek> overlay(std::shared_ptr<State> s, VocabOfTheWeek week);
  static async::Task<std::optional<std::vector<VocabEntry>>> searchCache(std::shared_ptr<State> s, std::string query);
  std::shared_ptr<State> s_;
};

}  // namespace sorvani::app
