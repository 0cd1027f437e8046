/*
 * Wires the vocabulary together: the locale and the API client feed the repository, the repository
 * feeds the service, and the future providers load the week, an entry, a search or the quiz
 * attempts through that service. A status change goes through the controller, which invalidates
 * the week and the entry once the service call has finished. Two binders react to outside events,
 * one uploading pending statuses on reconnection and one ending the repository's work with the
 * session.
 */
#include "app/features/vocab/domain/vocab_service.h"

#include "app/l10n/locale_provider.h"
#include "app/network/api_client.h"
#include "app/storage/session/session_end.h"
#include "app/features/vocab/data/vocab_repository_impl.h"
#include "app/features/vocab/utils/vocab_text.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/constants/grammar_daily_constants.h"

namespace sorvani::app {

std::vector<VocabQuestion> VocabService::buildQuiz(const VocabOfTheWeek& week, const std::set<std::string>& playedIds,
                                                   const VocabCaseLabelFn& caseLabel, std::optional<VocabPos> pos,
                                                   std::optional<std::uint32_t> seed) const {
  // The pool may be one part of speech, but the whole week is still passed along for distractors
  // and for filling the round. No part of speech, or one without a list, makes the whole week the
  // pool.
  const auto all = week.all();
  const std::vector<VocabEntry>* list = pos ? week.listOf(*pos) : nullptr;
  std::mt19937 random(seed ? *seed : std::random_device{}());
  return VocabQuizGenerator::generate(playedIds, caseLabel, all, random, list ? *list : all);
}

// The id is taken by value because the coroutine still needs it after suspending. If the service
// call throws, the exception leaves before the invalidations, so the providers are not told to
// reload.
async::Task<void> VocabProgressController::mark(std::string entryId, VocabStatus status) {
  container::Container* c = &ref().container();
  auto service = c->read(vocabServiceProvider);
  if (status == VocabStatus::known) co_await service->markKnown(entryId);
  else co_await service->markLearning(entryId);
  // The container outlives the screens that started the mark.
  c->invalidate(vocabOfTheWeekProvider);
  c->invalidate(vocabEntryProvider(entryId));
}

const container::Provider<std::shared_ptr<VocabRepository>> vocabRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<VocabRepository> {
      // The language is captured by value below, so a repository keeps the one it was built with.
      const auto lang = VocabConstants::langForLocale(ref.watch(localeProvider).languageCode);
      auto client = ref.watch(apiClientProvider);
      auto repo =
          std::make_shared<VocabRepositoryImpl>(client, std::make_shared<VocabLocalStorage>(), [lang] { return lang; });
      return repo;
    },
    container::Options{"vocabRepositoryProvider"});

const container::Provider<std::shared_ptr<VocabService>> vocabServiceProvider(
    [](container::Ref& ref) { return std::make_shared<VocabService>(ref.watch(vocabRepositoryProvider)); },
    container::Options{"vocabServiceProvider"});

const container::FutureProvider<VocabOfTheWeek> vocabOfTheWeekProvider(
    [](container::Ref ref) -> async::Task<VocabOfTheWeek> {
      auto service = ref.watch(vocabServiceProvider);
      co_return co_await service->getOfTheWeek();
    },
    container::Options{"vocabOfTheWeekProvider", true});

const container::FutureProviderFamily<VocabEntry, std::string> vocabEntryProvider(
    [](container::Ref& ref, const std::string& id) -> async::Task<VocabEntry> {
      auto service = ref.watch(vocabServiceProvider);
      // The inner lambda captures nothing and takes its arguments by value: parameters are copied
      // into the coroutine frame, whereas captures would die with the temporary lambda and id is
      // just a reference.
      return [](std::shared_ptr<VocabService> s, std::string entryId) -> async::Task<VocabEntry> {
        co_return co_await s->getEntry(std::move(entryId));
      }(service, id);
    },
    container::Options{"vocabEntryProvider", true});

const container::FutureProviderFamily<std::vector<VocabEntry>, std::string> vocabSearchProvider(
    [](container::Ref& ref, const std::string& query) -> async::Task<std::vector<VocabEntry>> {
      // A blank query gives an empty list without asking the service. Trimming serves this check
      // alone; other queries are passed on as typed.
      if (VocabText::trim(query).empty()) {
        return []() -> async::Task<std::vector<VocabEntry>> { co_return std::vector<VocabEntry>{}; }();
      }
      auto service = ref.watch(vocabServiceProvider);
      return [](std::shared_ptr<VocabService> s, std::string q) -> async::Task<std::vector<VocabEntry>> {
        co_return co_await s->search(std::move(q));
      }(service, query);
    },
    container::Options{"vocabSearchProvider", true});

const container::FutureProvider<std::vector<ExerciseAttempt>> vocabQuizAttemptsProvider(
    [](container::Ref ref) -> async::Task<std::vector<ExerciseAttempt>> {
      auto service = ref.watch(vocabServiceProvider);
      co_return co_await service->getQuizAttempts();
    },
    container::Options{"vocabQuizAttemptsProvider", true});

const container::NotifierProvider<VocabProgressController> vocabProgressControllerProvider(container::Options{
    "vocabProgressControllerProvider"});

namespace {
std::optional<bool> carried(const container::AsyncValue<bool>* v) {
  if (!v) return std::nullopt;
  if (const bool* b = v->valueOrNull()) return *b;
  return std::nullopt;
}
}  // namespace

const container::Provider<bool> vocabReconnectBinderProvider(
    [](container::Ref& ref) {
      container::Container* c = &ref.container();
      ref.listen(isOnlineProvider,
                 [c](const container::AsyncValue<bool>* previous, const container::AsyncValue<bool>& next) {
                   auto before = carried(previous);
                   auto after = carried(&next);
                   // Requires a known offline state before the online one, so a first value of
                   // online, with nothing or a loading state before it, starts no upload.
                   if (before == std::optional<bool>(false) && after == std::optional<bool>(true)) {
                     auto service = c->read(vocabServiceProvider);
                     async::spawn(service->syncPending(), "vocab status upload");
                   }
                 });
      return true;
    },
    container::Options{"vocabReconnectBinderProvider"});

void endVocabSession(container::Container& c) {
  // The check avoids building a repository just to end it. Ending comes before the invalidation,
  // while the provider still hands out the repository that has work running.
  if (c.exists(vocabRepositoryProvider)) c.read(vocabRepositoryProvider)->endSession();
  c.invalidate(vocabRepositoryProvider);
}

const container::Provider<std::shared_ptr<async::Subscription>> vocabSessionEndBinderProvider(
    [](container::Ref& ref) { return sessionEndBinder(ref, [](container::Container& c) { endVocabSession(c); }); },
    container::Options{"vocabSessionEndBinderProvider"});

}  // namespace sorvani::app
