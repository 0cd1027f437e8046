#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/storage/session/session_end.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/modelltests_providers.h"

namespace sorvani::app {

namespace {
bool tourActive(container::Ref& ref) { return ref.watch(isProductTourForAnalyticsProvider); }
}  // namespace

const container::Slot<std::shared_ptr<SprachbausteineRepository>> sprachbausteineRepositoryProvider(
    "sprachbausteineRepositoryProvider",
    "sprachbausteineRepositoryProvider must be overridden in the root provider scope of the entry point");

const container::Provider<std::shared_ptr<async::Subscription>> sprachbausteineSessionEndBinderProvider(
    [](container::Ref& ref) {
      return sessionEndBinder(ref, [](container::Container& c) {
        if (c.exists(sprachbausteineRepositoryProvider)) c.read(sprachbausteineRepositoryProvider)->endSession();
      });
    },
    container::Options{"sprachbausteineSessionEndBinderProvider"});

const container::Provider<std::shared_ptr<SprachbausteineService>> sprachbausteineServiceProvider(
    [](container::Ref& ref) {
      return std::make_shared<SprachbausteineService>(ref.watch(sprachbausteineRepositoryProvider));
    },
    container::Options{"sprachbausteineServiceProvider"});

const container::FutureProvider<SprachbausteineExercisePayload> sprachbausteineExercisePayloadProvider(
    [](container::Ref ref) -> async::Task<SprachbausteineExercisePayload> {
      if (tourActive(ref)) co_return SprachbausteineExercisePayload::tourSample();
      auto service = ref.read(sprachbausteineServiceProvider);
      // Watched: a new week's number loads that model test's content.
      const int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
      co_return co_await service->getExercise(modelltest);
    },
    container::Options{"sprachbausteineExercisePayloadProvider"});

const container::FutureProvider<SprachbausteineExercisePayload>& sprachbausteineExerciseProvider =
    sprachbausteineExercisePayloadProvider;

const container::FutureProvider<SprachbausteineExerciseTypesResult> sprachbausteineExerciseTypesProvider(
    [](container::Ref ref) -> async::Task<SprachbausteineExerciseTypesResult> {
      if (tourActive(ref)) {
        co_return SprachbausteineExerciseTypesResult{
            exerciseTypesFromPayload(SprachbausteineExercisePayload::tourSample()), nullptr};
      }
      try {
        auto payload = co_await ref.future(sprachbausteineExercisePayloadProvider);
        if (!ref.mounted()) co_return SprachbausteineExerciseTypesResult{};
        auto service = ref.read(sprachbausteineServiceProvider);
        int p1 = co_await service->getLatestProgressPercent("1");
        int p2 = co_await service->getLatestProgressPercent("2");
        co_return SprachbausteineExerciseTypesResult{exerciseTypesFromPayload(payload, p1, p2), nullptr};
      } catch (...) {
        co_return SprachbausteineExerciseTypesResult{{}, std::current_exception()};
      }
    },
    container::Options{"sprachbausteineExerciseTypesProvider"});

const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> sprachbausteineAttemptsProvider(
    [](container::Ref ref, std::string teilId) -> async::Task<std::vector<ExerciseAttempt>> {
      if (tourActive(ref)) co_return std::vector<ExerciseAttempt>{};
      auto service = ref.read(sprachbausteineServiceProvider);
      co_return co_await service->getAttempts(teilId);
    },
    container::Options{"sprachbausteineAttemptsProvider"});

const container::Provider<bool> sprachbausteineRefreshOnReconnectProvider(
    [](container::Ref& ref) {
      ref.listen(isOnlineProvider,
                 [ref](const container::AsyncValue<bool>* previous, const container::AsyncValue<bool>& next) {
                   if (!previous) return;
                   const bool* was = previous->valueOrNull();
                   const bool* now = next.valueOrNull();
                   if (!was || !now || *was || !*now) return;
                   // A week that could not be had offline is asked for with the content.
                   retryFailedModelltestOfTheWeek(ref.container());
                   ref.invalidate(sprachbausteineExercisePayloadProvider);
                 });
      return true;
    },
    container::Options{"sprachbausteineRefreshOnReconnectProvider"});

}  // namespace sorvani::app
