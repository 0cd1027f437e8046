/*
 * Connects the grammar screens to a repository and to two stores on the device, one for level
 * progress and one for finished sessions. A practice pool comes from the repository and has its
 * shortened explanations completed from the day's topic; finishing a session submits it, or grades
 * it against that same pool when the submission throws. Finishing stores nothing in the history:
 * saveQcmResult is a separate call, and what it writes is what the session readers later merge
 * with the server's list. The container slots below build on each other, from locale to repository
 * to service to the data the screens watch.
 */
#include "app/features/grammar_daily/domain/grammar_daily_service.h"

#include "app/foundation/constants/grammar_daily_constants.h"
#include "app/l10n/locale_provider.h"
#include "app/models/logging/log.h"
#include "app/network/api_client.h"
#include "app/sync/offline_submit_providers.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/features/grammar_daily/data/grammar_bounded.h"

namespace sorvani::app {

GrammarDailyService::GrammarDailyService(std::shared_ptr<GrammarDailyRepository> repository,
                                         std::shared_ptr<GrammarQcmProgressLocalStorage> progress,
                                         std::shared_ptr<GrammarQcmHistory> history, Limits limits)
    : repo_(std::move(repository)),
      progress_(progress ? std::move(progress) : std::make_shared<GrammarQcmProgressLocalStorage>()),
      history_(history ? std::move(history) : std::make_shared<GrammarQcmHistory>()),
      limits_(limits) {}

async::Task<std::int64_t> GrammarDailyService::qcmNextIndex(std::string levelId) {
  co_return co_await progress_->nextIndex(std::move(levelId));
}

async::Task<void> GrammarDailyService::setQcmNextIndex(std::string levelId, std::int64_t index) {
  co_await progress_->setNextIndex(std::move(levelId), index);
}

async::Task<int> GrammarDailyService::qcmProgressPercent(std::string levelId, std::int64_t total) {
  co_return co_await progress_->progressPercent(std::move(levelId), total);
}

async::Task<std::set<std::string>> GrammarDailyService::loadCompletedQcmLevelIds() {
  auto ids = co_await progress_->completedLevelIds();
  co_return std::set<std::string>(ids.begin(), ids.end());
}

async::Task<void> GrammarDailyService::markQcmLevelCompleted(std::string levelId) {
  co_await progress_->markLevelCompleted(std::move(levelId));
}

// Reads the completed set anew for each question, so a level marked a moment ago counts at once.
// Level "3" needs both "1" and "2" in that set.
async::Task<bool> GrammarDailyService::isQcmLevelUnlocked(std::string levelId) {
  auto completed = co_await loadCompletedQcmLevelIds();
  co_return isLevelUnlocked(levelId, completed);
}

// A failure to load the exercises goes to the caller, while a topic that does not arrive only
// leaves the explanations as they came. The topic is asked for only when at least one explanation
// could be completed, which saves a request and a wait otherwise.
async::Task<std::vector<GrammarDailyExercise>> GrammarDailyService::getPlayableQcmExercises(std::string levelId) {
  auto repo = repo_;
  auto list = co_await repo->getPracticeExercises(grammarDifficultyForLevel(levelId));
  if (!hasCompletableExplanation(list)) co_return list;
  std::function<async::Task<GrammarDailyTopic>()> topicOp = [repo] { return repo->getOfTheDay(); };
  // The operation holds its own pointer to the repository, so it does not depend on this service
  // staying alive. The wait is bounded by topicForExplanations, 4000 ms unless the limits say
  // otherwise.
  auto waiter = grammar_bounded::start<GrammarDailyTopic>(std::move(topicOp), limits_.topicForExplanations);
  auto topic = co_await waiter->done.wait();
  if (!topic) co_return list;
  // The French rule comes first and wins when both would match.
  std::vector<std::string> rules{topic->ruleFr, topic->ruleDe};
  std::vector<std::string*> explanations;
  // These pointers lead into `list`, which must not grow or be moved from until the completion
  // below has written through them.
  for (auto& e : list) explanations.push_back(&e.explanationFr);
  completeGrammarExplanations(std::move(explanations), rules);
  co_return list;
}

// Loads the whole pool just to count it, so it costs the same requests as playing the level and
// fails in the same way.
async::Task<std::int64_t> GrammarDailyService::qcmBandTotal(std::string levelId) {
  auto list = co_await getPlayableQcmExercises(std::move(levelId));
  co_return static_cast<std::int64_t>(list.size());
}

async::Task<GrammarPracticeSubmitResult> GrammarDailyService::finishQcmSession(GrammarAnswers answers,
                                                                               std::string attemptId,
                                                                               std::int64_t durationSeconds,
                                                                               std::string levelId,
                                                                               std::int64_t exerciseCount) {
  auto repo = repo_;
  const std::string difficulty = grammarDifficultyForLevel(levelId);
  // A session that cannot be sent stays unsent: it is graded here and never queued or retried.
  try {
    // The answers are passed without a move because the local grading below still needs them.
    co_return co_await repo->submitPracticeSession(answers, attemptId, difficulty, durationSeconds);
  } catch (const std::exception&) {
    log::swallowed("grammar", "submitting a practice session");
  }
  // The fallback stands after the handler because co_await is not allowed inside a catch block. If
  // the pool cannot be loaded either, it stays empty: no answer is found in it, so the result has
  // an empty answer key and a score of 0.
  std::vector<GrammarDailyExercise> pool;
  try {
    pool = co_await getPlayableQcmExercises(levelId);
  } catch (const std::exception&) {
    log::swallowed("grammar", "loading the pool for a local result");
  }
  // A negative count is raised to 0 before the cast, as -1 would otherwise become a huge unsigned
  // number.
  co_return localGrammarSessionResult(answers, pool,
                                      static_cast<std::size_t>(std::max<std::int64_t>(0, exerciseCount)));
}

// The attempt and its full result are saved under the same id, which is how
// getPracticeSessionResult finds the details of a listed session. The date is the moment of
// saving, in UTC.
async::Task<void> GrammarDailyService::saveQcmResult(std::string attemptId, GrammarDailyResultArgs result) {
  ExerciseAttempt a;
  a.id = attemptId;
  a.date = formatIsoUtc(nowMicros());
  a.score = result.scorePercent;
  a.feedback = result.remark;
  a.durationSeconds = result.durationSeconds;
  // The handlers only set this flag, since clearing and saving again need co_await, which a catch
  // block cannot contain. Other exceptions, and a failure of the second save, reach the caller.
  bool unreadable = false;
  try {
    co_await history_->save(a, result);
  } catch (const StoredValueError&) {
    unreadable = true;
  } catch (const nlohmann::json::exception&) {
    unreadable = true;
  }
  if (unreadable) {
    // An undecodable history counts as empty: this result starts it anew.
    co_await history_->clear();
    co_await history_->save(a, result);
  }
}

// A history that cannot be read gives an empty list instead of an error, so the callers can still
// show what the server has.
async::Task<std::vector<ExerciseAttempt>> GrammarDailyService::getLocalPracticeSessions() {
  std::vector<ExerciseAttempt> list;
  try {
    list = co_await history_->attempts();
  } catch (const std::exception&) {
    log::swallowed("grammar", "reading the practice history");
  }
  sortAttemptsNewestFirst(list);
  co_return list;
}

// Without a server answer within serverSessions, 6000 ms by default, the list consists of the
// local sessions alone. The local history is read after that wait, so a session saved in the
// meantime is included.
async::Task<std::vector<ExerciseAttempt>> GrammarDailyService::getPracticeSessions() {
  auto repo = repo_;
  std::function<async::Task<std::vector<ExerciseAttempt>>()> op = [repo] { return repo->getPracticeSessions(); };
  auto waiter = grammar_bounded::start<std::vector<ExerciseAttempt>>(std::move(op), limits_.serverSessions);
  auto server = co_await waiter->done.wait();
  auto local = co_await getLocalPracticeSessions();
  co_return mergeGrammarSessions(server ? *server : std::vector<ExerciseAttempt>{}, local);
}

// The stored copy is preferred and spares a request. The three decoding errors count as no stored
// result and lead on to the repository; any other exception, or a failure of the repository
// itself, goes to the caller.
async::Task<std::optional<GrammarDailyResultArgs>> GrammarDailyService::getPracticeSessionResult(
    std::string attemptId) {
  std::optional<GrammarDailyResultArgs> stored;
  try {
    stored = co_await history_->result(attemptId);
  } catch (const StoredValueError&) {
    log::swallowed("grammar", "reading a stored result");
  } catch (const GrammarFormatError&) {
    log::swallowed("grammar", "reading a stored result");
  } catch (const nlohmann::json::exception&) {
    log::swallowed("grammar", "reading a stored result");
  }
  if (stored) co_return stored;
  co_return co_await repo_->getPracticeSessionResult(attemptId);
}

// ---- container slots ----

const container::Provider<std::shared_ptr<GrammarDailyRepository>> grammarDailyRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<GrammarDailyRepository> {
      // The language is fixed for the life of this repository, because the callback returns the
      // captured copy. A new locale takes effect through the watch, which has the slot built
      // again.
      const auto lang = GrammarDailyConstants::grammarLangForLocale(ref.watch(localeProvider).languageCode);
      auto client = ref.watch(apiClientProvider);
      auto queue = ref.watch(offlineSubmitQueueProvider);
      return std::make_shared<GrammarDailyRepositoryImpl>(
          client, [lang] { return lang; }, queue);
    },
    container::Options{"grammarDailyRepositoryProvider"});

const container::Provider<std::shared_ptr<GrammarDailyService>> grammarDailyServiceProvider(
    [](container::Ref& ref) {
      return std::make_shared<GrammarDailyService>(ref.watch(grammarDailyRepositoryProvider));
    },
    container::Options{"grammarDailyServiceProvider"});

// The locale is watched only for the dependency and its value is dropped; the language reaches the
// request through the repository.
const container::FutureProvider<GrammarDailyTopic> grammarDailyTopicProvider(
    [](container::Ref ref) -> async::Task<GrammarDailyTopic> {
      (void)ref.watch(localeProvider);
      auto service = ref.watch(grammarDailyServiceProvider);
      co_return co_await service->getOfTheDay();
    },
    container::Options{"grammarDailyTopicProvider", true});

const container::FutureProvider<std::vector<GrammarDailyExercise>> grammarDailyExercisesProvider(
    [](container::Ref ref) -> async::Task<std::vector<GrammarDailyExercise>> {
      (void)ref.watch(localeProvider);
      auto service = ref.watch(grammarDailyServiceProvider);
      co_return co_await service->getExercisesOfTheDay();
    },
    container::Options{"grammarDailyExercisesProvider", true});

const container::FutureProvider<std::vector<ExerciseType>> grammarDailyChoiceTypesProvider(
    [](container::Ref ref) -> async::Task<std::vector<ExerciseType>> {
      auto service = ref.watch(grammarDailyServiceProvider);
      co_return co_await service->getChoiceTypes();
    },
    container::Options{"grammarDailyChoiceTypesProvider", true});

const container::FutureProvider<std::vector<ExerciseAttempt>> grammarDailyAttemptsProvider(
    [](container::Ref ref) -> async::Task<std::vector<ExerciseAttempt>> {
      auto service = ref.watch(grammarDailyServiceProvider);
      co_return co_await service->getAttempts();
    },
    container::Options{"grammarDailyAttemptsProvider", true});

namespace {

using Attempts = std::vector<ExerciseAttempt>;

// Runs detached from its starter, so the service, the flag and the callback are taken by value and
// live in the coroutine's frame. The flag is tested after each wait because the listener may have
// left meanwhile. With no local session and three on the server, the listener gets an empty list
// first and then the three.
async::Task<void> emitSessions(std::shared_ptr<GrammarDailyService> service, std::shared_ptr<bool> listening,
                               std::function<void(Attempts)> onData) {
  auto local = co_await service->getLocalPracticeSessions();
  if (!*listening) co_return;
  onData(local);
  auto merged = co_await service->getPracticeSessions();
  if (!*listening) co_return;
  onData(merged);
}

}  // namespace

const container::StreamProvider<std::vector<ExerciseAttempt>> grammarPracticeSessionsProvider(
    [](container::Ref& ref) {
      auto service = ref.watch(grammarDailyServiceProvider);
      return container::Stream<Attempts>(
          [service](container::Stream<Attempts>::OnData onData, container::Stream<Attempts>::OnError) {
            auto listening = std::make_shared<bool>(true);
            async::spawn(emitSessions(service, listening, std::move(onData)), "grammar sessions");
            // Ending the subscription stops no request; it only makes emitSessions drop what
            // arrives afterwards.
            return async::Subscription([listening] { *listening = false; });
          });
    },
    container::Options{"grammarPracticeSessionsProvider", true});

const container::FutureProviderFamily<std::optional<GrammarDailyResultArgs>, std::string>
    grammarPracticeSessionResultProvider(
        [](container::Ref& ref, const std::string& id) -> async::Task<std::optional<GrammarDailyResultArgs>> {
          auto service = ref.watch(grammarDailyServiceProvider);
          // The service and the id are passed as parameters so that they are copied into the
          // coroutine's frame. `id` is only a reference here, and captures would die with this
          // temporary lambda before the coroutine resumes.
          return [](std::shared_ptr<GrammarDailyService> s,
                    std::string attemptId) -> async::Task<std::optional<GrammarDailyResultArgs>> {
            co_return co_await s->getPracticeSessionResult(std::move(attemptId));
          }(service, id);
        },
        container::Options{"grammarPracticeSessionResultProvider", true});

// The order matters: the requests must be ended on the current repository, since a read after the
// invalidation would build a new one. The check for existence avoids creating a repository merely
// to end it.
void endGrammarSession(container::Container& c) {
  if (c.exists(grammarDailyRepositoryProvider)) c.read(grammarDailyRepositoryProvider)->endSession();
  c.invalidate(grammarDailyRepositoryProvider);
}

}  // namespace sorvani::app
