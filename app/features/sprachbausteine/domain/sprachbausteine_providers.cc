/*
 * Wires the gap-fill exercise into the container. The repository slot feeds the service, and the
 * service together with the active model test number yields the exercise payload, from which the
 * exercise types are built. While the product tour is active, a sample payload takes the place of
 * the loaded one. The order of definitions matters: several providers take an earlier one as an
 * argument or bind to it while static objects are initialised, which runs from top to bottom.
 */
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/providers/practice_content_providers.h"
#include "app/foundation/providers/modelltests_providers.h"

namespace sorvani::app {

namespace {
// Watches the flag instead of reading it once, so a provider that asks is rebuilt when the tour
// starts or ends.
bool tourActive(container::Ref& ref) { return ref.watch(isProductTourForAnalyticsProvider); }
}  // namespace

// Has no default: the message tells whoever starts the app where the override belongs.
const container::Slot<std::shared_ptr<SprachbausteineRepository>> sprachbausteineRepositoryProvider(
    "sprachbausteineRepositoryProvider",
    "sprachbausteineRepositoryProvider must be overridden in the root provider scope of the entry point");

const container::Provider<std::shared_ptr<async::Subscription>> sprachbausteineSessionEndBinderProvider =
    practiceSessionEndBinderProvider(sprachbausteineRepositoryProvider, "sprachbausteineSessionEndBinderProvider");

const container::Provider<std::shared_ptr<SprachbausteineService>> sprachbausteineServiceProvider(
    [](container::Ref& ref) {
      return std::make_shared<SprachbausteineService>(ref.watch(sprachbausteineRepositoryProvider));
    },
    container::Options{"sprachbausteineServiceProvider"});

// The Ref comes by value, so the coroutine frame keeps its own across the suspensions.
const container::FutureProvider<SprachbausteineExercisePayload> sprachbausteineExercisePayloadProvider(
    [](container::Ref ref) -> async::Task<SprachbausteineExercisePayload> {
      // Decided before the service is touched, so the tour needs neither a model test number nor a
      // repository call.
      if (tourActive(ref)) co_return SprachbausteineExercisePayload::tourSample();
      // Read, not watched: a rebuilt service alone does not load the exercise again.
      auto service = ref.read(sprachbausteineServiceProvider);
      // Watched: a new week's number loads that model test's content.
      const int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
      co_return co_await service->getExercise(modelltest);
    },
    container::Options{"sprachbausteineExercisePayloadProvider"});

const container::FutureProvider<SprachbausteineExercisePayload>& sprachbausteineExerciseProvider =
    sprachbausteineExercisePayloadProvider;

const container::FutureProvider<SprachbausteineExerciseTypesResult> sprachbausteineExerciseTypesProvider(
    [](container::Ref ref) {
      return practiceExerciseTypesOf<SprachbausteineExerciseTypesResult, SprachbausteineExercisePayload>(
          std::move(ref), sprachbausteineExercisePayloadProvider, sprachbausteineServiceProvider,
          SprachbausteineExercisePayload::tourSample,
          [](const SprachbausteineExercisePayload&) {
            return std::vector<std::string>{"1", "2"};
          },
          [](const SprachbausteineExercisePayload& payload, const std::map<std::string, int>& progress) {
            // A part without recorded progress counts as 0: with only "1" mapped to 80, the call
            // below gets 80 and 0. The ids match the two listed above.
            auto at = [&](const char* id) {
              auto it = progress.find(id);
              return it == progress.end() ? 0 : it->second;
            };
            return exerciseTypesFromPayload(payload, at("1"), at("2"));
          });
    },
    container::Options{"sprachbausteineExerciseTypesProvider"});

const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> sprachbausteineAttemptsProvider =
    practiceAttemptsFamily(sprachbausteineServiceProvider, "sprachbausteineAttemptsProvider");

// Drops the payload on reconnect, so content that failed to load offline is asked for again.
const container::Provider<bool> sprachbausteineRefreshOnReconnectProvider = practiceReloadOnReconnectProvider(
    "sprachbausteineRefreshOnReconnectProvider",
    [](const container::Ref& r) { r.invalidate(sprachbausteineExercisePayloadProvider); });

}  // namespace sorvani::app
