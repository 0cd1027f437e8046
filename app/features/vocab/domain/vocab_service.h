#pragma once
// The face of the vocabulary towards its screens: the service over the repository, the
// controller that changes a word's status, the providers and the reconnect binder.

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/features/vocab/domain/vocab_quiz_generator.h"
#include "app/features/vocab/domain/vocab_repository.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class VocabService {
 public:
  explicit VocabService(std::shared_ptr<VocabRepository> repository) : repo_(std::move(repository)) {}

  async::Task<VocabOfTheWeek> getOfTheWeek() { return repo_->getOfTheWeek(); }
  async::Task<VocabEntry> getEntry(std::string id) { return repo_->getEntry(std::move(id)); }
  async::Task<std::vector<VocabEntry>> search(std::string query) { return repo_->search(std::move(query)); }
  async::Task<void> markKnown(std::string id) { return repo_->updateProgress(std::move(id), VocabStatus::known); }
  async::Task<void> markLearning(std::string id) { return repo_->updateProgress(std::move(id), VocabStatus::learning); }
  // A round from the pool of that part of speech (the whole week for none or other).
  std::vector<VocabQuestion> buildQuiz(const VocabOfTheWeek& week, const std::set<std::string>& playedIds,
                                       const VocabCaseLabelFn& caseLabel, std::optional<VocabPos> pos,
                                       std::optional<std::uint32_t> seed = std::nullopt) const;
  async::Task<ExerciseAttempt> saveQuizAttempt(int durationSeconds, std::string remark, int scorePercent) {
    return repo_->saveQuizAttempt(durationSeconds, std::move(remark), scorePercent);
  }
  async::Task<std::vector<ExerciseAttempt>> getQuizAttempts() { return repo_->getQuizAttempts(); }
  async::Task<void> syncPending() { return repo_->flushPending(); }
  VocabRepository& repository() { return *repo_; }

 private:
  std::shared_ptr<VocabRepository> repo_;
};

// Changes a word's status and makes the screens reload the week and that word.
class VocabProgressController : public container::Notifier<int> {
 public:
  async::Task<void> mark(std::string entryId, VocabStatus status);

 protected:
  int build() override { return 0; }
};

extern const container::Provider<std::shared_ptr<VocabRepository>> vocabRepositoryProvider;
extern const container::Provider<std::shared_ptr<VocabService>> vocabServiceProvider;
extern const container::FutureProvider<VocabOfTheWeek> vocabOfTheWeekProvider;
extern const container::FutureProviderFamily<VocabEntry, std::string> vocabEntryProvider;
extern const container::FutureProviderFamily<std::vector<VocabEntry>, std::string> vocabSearchProvider;
extern const container::FutureProvider<std::vector<ExerciseAttempt>> vocabQuizAttemptsProvider;
extern const container::NotifierProvider<VocabProgressController> vocabProgressControllerProvider;
// Uploads the pending statuses whenever the device goes from offline to online.
extern const container::Provider<bool> vocabReconnectBinderProvider;

// The session ended: stops the repository's downloads and uploads and drops the
// vocabulary's providers.
void endVocabSession(container::Container& container);
// Runs endVocabSession on every `ended` event while it lives (the registration reads it once).
extern const container::Provider<std::shared_ptr<async::Subscription>> vocabSessionEndBinderProvider;

}  // namespace sorvani::app
