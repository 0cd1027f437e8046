/*
 * Connects the listening data to the dependency container: a service over the overridable
 * repository, the part list, attempts and exercises as futures, and the audio cache. The part
 * list, attempts and exercise builders look at the guided tour's flag first and answer with sample
 * data while it is on; otherwise they go through the service, and the list and the exercise first
 * wait for the active model test number. Three further providers exist for the listeners they
 * install, which reload or cancel the others when the device reconnects, the tour flips or the
 * session ends.
 */
#include "app/features/listening/domain/listening_providers.h"

#include "app/network/api_client.h"
#include "app/storage/session/session_end.h"
#include "app/features/listening/data/listening_mock_data.h"
#include "app/features/listening/data/listening_repository_impl.h"
#include "app/foundation/providers/product_tour.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/practice_content_providers.h"
#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {

ListeningExercisePayload listeningTourExercise(const std::string& teil) {
  auto p = ListeningMockData::exercisePayloadFor(teil);
  p.contentRevision = "product-tour-horen-" + teil;
  // Zero makes resolveListeningExamRules pass over this payload's duration and take the part's own
  // or the default.
  p.durationMinutes = 0;
  return p;
}

const container::Slot<std::shared_ptr<ListeningRepository>> listeningRepositoryProvider(
    "listeningRepositoryProvider",
    "the listening repository must be overridden in the root dependency container of the entry point");

const container::Provider<std::shared_ptr<ListeningService>> listeningServiceProvider(
    [](container::Ref& ref) { return std::make_shared<ListeningService>(ref.watch(listeningRepositoryProvider)); },
    container::Options{"listeningServiceProvider"});

const container::FutureProvider<ListeningExerciseTypesResult> listeningExerciseTypesProvider(
    [](container::Ref ref) -> async::Task<ListeningExerciseTypesResult> {
      // Watched, so the list is built again when the tour flips, and tested before the service is
      // touched, so the tour sends no request.
      if (ref.watch(isProductTourActiveProvider))
        co_return ListeningExerciseTypesResult{ListeningMockData::exerciseTypes()};
      auto service = ref.read(listeningServiceProvider);
      // Read once: a new week reloads the list only through the hub's refresh (which
      // invalidates the week and this list together) or another invalidation.
      int modelltest = co_await ref.container().future(activeTrainingModelltestNumberProvider);
      co_return co_await service->getExerciseTypes(modelltest);
    },
    container::Options{"listeningExerciseTypesProvider"});

// Not a coroutine: it hands on the service's task directly, so the sample has to be wrapped in a
// finished task. Nothing runs after a suspension here, which is why the ref may come by reference
// while the coroutine builders take it by value.
const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> listeningAttemptsProvider(
    [](container::Ref& ref, const std::string& teilId) -> async::Task<std::vector<ExerciseAttempt>> {
      if (ref.watch(isProductTourActiveProvider))
        return container::detail::readyTask(ListeningMockData::attemptsFor(teilId));
      return ref.read(listeningServiceProvider)->getAttempts(teilId);
    },
    container::Options{"listeningAttemptsProvider"});

const container::FutureProviderFamily<ListeningExercisePayload, std::string> listeningExerciseProvider(
    [](container::Ref ref, const std::string& teilId) -> async::Task<ListeningExercisePayload> {
      if (ref.watch(isProductTourActiveProvider)) co_return listeningTourExercise(teilId);
      auto service = ref.read(listeningServiceProvider);
      // teilId is a reference, and a coroutine frame keeps only the reference. The copy taken
      // before the first wait is what stays valid for the request after it.
      std::string id = teilId;
      // Watched: a new week's number loads that model test's exercise.
      int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
      co_return co_await service->getExercise(id, modelltest);
    },
    container::Options{"listeningExerciseProvider", true});

const container::FutureProviderFamily<ListeningExercisePayload, std::string> listeningExerciseSessionProvider(
    [](container::Ref ref, const std::string& teilId) -> async::Task<ListeningExercisePayload> {
      co_return co_await ref.future(listeningExerciseProvider(teilId));
    },
    container::Options{"listeningExerciseSessionProvider", true});

const container::Provider<std::shared_ptr<ListeningAudioCache>> listeningAudioCacheProvider(
    [](container::Ref& ref) {
      auto cache = std::make_shared<ListeningAudioCache>(nullptr, ref.read(apiClientProvider));
      // The callback owns a share of the cache, so the cache still exists when disposal cancels
      // its downloads.
      ref.onDispose([cache] { cache->cancelDownloads(); });
      return cache;
    },
    container::Options{"listeningAudioCacheProvider"});

const container::Provider<bool> listeningRefreshOnReconnectProvider(
    [](container::Ref& ref) {
      // The listener runs long after this builder has returned, so it keeps the container's
      // address and not the ref.
      auto* c = &ref.container();
      ref.listen(isOnlineProvider,
                 [c](const container::AsyncValue<bool>* prev, const container::AsyncValue<bool>& next) {
                   // Only a known offline state followed by a known online state gets through. The
                   // first result after start-up (unknown, then online) and a repeated online both
                   // leave the list alone.
                   if (!prev || !prev->valueOrNull() || !next.valueOrNull()) return;
                   if (*prev->valueOrNull() || !*next.valueOrNull()) return;
                   // A week that could not be had offline is asked for before the list.
                   retryFailedModelltestOfTheWeek(*c);
                   c->invalidate(listeningExerciseTypesProvider);
                 });
      return true;
    },
    container::Options{"listeningRefreshOnReconnectProvider"});

const container::Provider<std::shared_ptr<async::Timer>> listeningTourModeSyncProvider(
    [](container::Ref& ref) {
      auto* c = &ref.container();
      auto later = std::make_shared<async::Timer>();
      ref.listen(isProductTourActiveProvider,
                 [c, weak = std::weak_ptr<async::Timer>(later)](const bool* prev, const bool& next) {
                   auto timer = weak.lock();
                   if (!timer || !prev || *prev == next) return;
                   // The zero delay moves the reloads out of the notification being delivered, so
                   // providers are not invalidated while the tour's own change is still passing
                   // through its listeners.
                   timer->once(std::chrono::milliseconds(0), [c] {
                     c->invalidate(listeningExerciseTypesProvider);
                     c->invalidate(listeningAttemptsProvider);
                     c->invalidate(listeningExerciseProvider);
                     c->invalidate(listeningExerciseSessionProvider);
                   });
                 });
      return later;
    },
    container::Options{"listeningTourModeSyncProvider"});

const container::Provider<std::shared_ptr<async::Subscription>> listeningSessionEndBinderProvider(
    [](container::Ref& ref) {
      return sessionEndBinder(ref, [](container::Container& c) {
        // The existence tests keep the end of a session from building a cache or a repository
        // merely to cancel work that was never started.
        if (c.exists(listeningAudioCacheProvider)) c.read(listeningAudioCacheProvider)->cancelDownloads();
        if (c.exists(listeningRepositoryProvider)) c.read(listeningRepositoryProvider)->endSession();
      });
    },
    container::Options{"listeningSessionEndBinderProvider"});

container::Override listeningRepositoryOverride() {
  return practiceRepositoryOverride<ListeningRepositoryImpl, ListeningAttemptsLocalStorage>(
      listeningRepositoryProvider);
}

// The list's builder waits for the active number, so the week and the number are marked stale
// before the list. The other way round, a reload could still pick up the old number.
void refreshListeningWeekAndParts(container::Container& c) {
  c.invalidate(modelltestOfTheWeekProvider);
  c.invalidate(activeTrainingModelltestNumberProvider);
  c.invalidate(listeningExerciseTypesProvider);
}

void invalidateListeningSessionProviders(container::Container& c) {
  c.invalidate(listeningExerciseTypesProvider);
  c.invalidate(listeningAttemptsProvider);
  // Invalidating the cache provider disposes of the cache, and its dispose callback then cancels
  // the downloads.
  c.invalidate(listeningAudioCacheProvider);
}

}  // namespace sorvani::app
