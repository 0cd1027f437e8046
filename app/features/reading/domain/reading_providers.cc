#include "app/features/reading/domain/reading_providers.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/storage/session/session_end.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/modelltests_providers.h"

namespace sorvani::app {

namespace {

bool tourActive(container::Ref& ref) { return ref.watch(isProductTourForAnalyticsProvider); }

async::Task<ReadingExercisePayload> loadPayload(container::Ref ref) {
  if (tourActive(ref)) co_return readingTourSamplePayload();
  auto service = ref.read(readingServiceProvider);
  // Watched: a new week's number loads that model test's content.
  const int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
  co_return co_await service->getExercise(modelltest);
}

}  // namespace

ReadingExercisePayload readingTourSamplePayload() {
  // Built on first use and kept for the life of the process.
  static const ReadingExercisePayload sample = [] {
    ReadingTeil1 t1;
    t1.label = "Teil 1";
    t1.instruction = "Ordnen Sie die Überschriften den Texten zu.";
    t1.texts = {{"1", "", "", "Liebe Ilka, ich komme nächste Woche nach Berlin.", ""}};
    t1.titles = {{"A", "Einladung"}, {"B", "Wetter"}};
    t1.correctMatches = {{"1", "A"}};
    ReadingTeil2 t2;
    t2.label = "Teil 2";
    t2.instruction = "Lesen Sie die E-Mail und beantworten Sie die Fragen.";
    t2.content = "Guten Tag, vielen Dank für Ihre Nachricht.";
    t2.questions = {
        {"q1", "Worum geht es in der E-Mail?", {{"a", "Um eine Bestätigung"}, {"b", "Um eine Rechnung"}}, "a"}};
    ReadingTeil3 t3;
    t3.label = "Teil 3";
    t3.instruction = "Lesen Sie die Anzeigen und wählen Sie die richtige Antwort.";
    return ReadingExercisePayload::classic(std::move(t1), std::move(t2), std::move(t3));
  }();
  return sample;
}

const container::Slot<std::shared_ptr<ReadingRepository>> readingRepositoryProvider(
    "readingRepositoryProvider",
    "readingRepositoryProvider must be overridden in the root provider scope of the entry point");

const container::Provider<std::shared_ptr<async::Subscription>> readingSessionEndBinderProvider(
    [](container::Ref& ref) {
      return sessionEndBinder(ref, [](container::Container& c) {
        if (c.exists(readingRepositoryProvider)) c.read(readingRepositoryProvider)->endSession();
      });
    },
    container::Options{"readingSessionEndBinderProvider"});

const container::Provider<std::shared_ptr<ReadingService>> readingServiceProvider(
    [](container::Ref& ref) { return std::make_shared<ReadingService>(ref.watch(readingRepositoryProvider)); },
    container::Options{"readingServiceProvider"});

const container::FutureProvider<ReadingExercisePayload> readingExercisePayloadProvider(
    [](container::Ref& ref) { return loadPayload(ref); }, container::Options{"readingExercisePayloadProvider"});

const container::FutureProvider<ReadingExercisePayload> readingExerciseProvider(
    [](container::Ref& ref) { return loadPayload(ref); },
    container::Options{"readingExerciseProvider", /*autoDispose=*/true});

const container::FutureProvider<ReadingExerciseTypesResult> readingExerciseTypesProvider(
    [](container::Ref ref) -> async::Task<ReadingExerciseTypesResult> {
      if (tourActive(ref))
        co_return ReadingExerciseTypesResult{exerciseTypesFromPayload(readingTourSamplePayload()), nullptr};
      try {
        auto payload = co_await ref.future(readingExercisePayloadProvider);
        if (!ref.mounted()) co_return ReadingExerciseTypesResult{};
        auto service = ref.read(readingServiceProvider);
        std::map<std::string, int> progress;
        for (const auto& slot : payload.teile) {
          const std::string id = readingSlotId(slot);
          progress[id] = co_await service->getLatestProgressPercent(id);
        }
        co_return ReadingExerciseTypesResult{exerciseTypesFromPayload(payload, progress), nullptr};
      } catch (...) {
        co_return ReadingExerciseTypesResult{{}, std::current_exception()};
      }
    },
    container::Options{"readingExerciseTypesProvider"});

const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> readingAttemptsProvider(
    [](container::Ref ref, std::string teilId) -> async::Task<std::vector<ExerciseAttempt>> {
      if (tourActive(ref)) co_return std::vector<ExerciseAttempt>{};
      auto service = ref.read(readingServiceProvider);
      co_return co_await service->getAttempts(teilId);
    },
    container::Options{"readingAttemptsProvider"});

const container::Provider<bool> readingRefreshOnReconnectProvider(
    [](container::Ref& ref) {
      ref.listen(isOnlineProvider,
                 [ref](const container::AsyncValue<bool>* previous, const container::AsyncValue<bool>& next) {
                   if (!previous) return;
                   const bool* was = previous->valueOrNull();
                   const bool* now = next.valueOrNull();
                   if (!was || !now || *was || !*now) return;
                   // A week that could not be had offline is asked for with the content.
                   retryFailedModelltestOfTheWeek(ref.container());
                   ref.invalidate(readingExercisePayloadProvider);
                   ref.invalidate(readingExerciseTypesProvider);
                 });
      return true;
    },
    container::Options{"readingRefreshOnReconnectProvider"});

}  // namespace sorvani::app
