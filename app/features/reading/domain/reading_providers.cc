/*
 * Wires the reading practice into the container: the repository slot feeds the service, and the
 * service feeds the payload, the part list and the attempt histories. While the product tour is
 * active, loadPayload answers with a built-in sample and touches neither the service nor the model
 * test number. The providers are namespace-scope constants, initialised in the order they stand
 * here, and some take an earlier one as a constructor argument, so a provider must stay below
 * those it is built from.
 */
#include "app/features/reading/domain/reading_providers.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/providers/practice_content_providers.h"
#include "app/foundation/providers/modelltests_providers.h"

namespace sorvani::app {

namespace {

// Watched rather than read, so a payload computed during the tour does not outlast the change of
// this flag.
bool tourActive(container::Ref& ref) { return ref.watch(isProductTourForAnalyticsProvider); }

// The Ref is taken by value because the coroutine still uses it after its first wait, when a
// reference to the caller's argument could dangle.
async::Task<ReadingExercisePayload> loadPayload(container::Ref ref) {
  if (tourActive(ref)) co_return readingTourSamplePayload();
  auto service = ref.read(readingServiceProvider);
  // Watched: a new week's number loads that model test's content.
  const int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
  co_return co_await service->getExercise(modelltest);
}

}  // namespace

// Returns a copy of the static, so a caller can change its result without altering the sample for
// the next one.
ReadingExercisePayload readingTourSamplePayload() {
  // Built on first use and kept for the life of the process.
  static const ReadingExercisePayload sample = [] {
    ReadingTeil1 t1;
    t1.label = "Teil 1";
    t1.instruction = "Ordnen Sie die Überschriften den Texten zu.";
    // The fields run id, von, an, body, content. The letter sits in body, so displayBody() returns
    // it and the empty content is not used.
    t1.texts = {{"1", "", "", "Liebe Ilka, ich komme nächste Woche nach Berlin.", ""}};
    t1.titles = {{"A", "Einladung"}, {"B", "Wetter"}};
    // Text "1" belongs to heading "A"; heading "B" is left over as the wrong choice.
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

const container::Provider<std::shared_ptr<async::Subscription>> readingSessionEndBinderProvider =
    practiceSessionEndBinderProvider(readingRepositoryProvider, "readingSessionEndBinderProvider");

const container::Provider<std::shared_ptr<ReadingService>> readingServiceProvider(
    [](container::Ref& ref) { return std::make_shared<ReadingService>(ref.watch(readingRepositoryProvider)); },
    container::Options{"readingServiceProvider"});

const container::FutureProvider<ReadingExercisePayload> readingExercisePayloadProvider(
    [](container::Ref& ref) { return loadPayload(ref); }, container::Options{"readingExercisePayloadProvider"});

// Keeps its own value apart from readingExercisePayloadProvider, although both run loadPayload.
// Invalidating one does not reload the other.
const container::FutureProvider<ReadingExercisePayload> readingExerciseProvider(
    [](container::Ref& ref) { return loadPayload(ref); },
    container::Options{"readingExerciseProvider", /*autoDispose=*/true});

// The first callback lists the slot ids in payload order; the second joins the payload with
// progress keyed by those same ids. Both must go on using the slot id as key, or the progress
// falls back to 0.
const container::FutureProvider<ReadingExerciseTypesResult> readingExerciseTypesProvider(
    [](container::Ref ref) {
      return practiceExerciseTypesOf<ReadingExerciseTypesResult, ReadingExercisePayload>(
          std::move(ref), readingExercisePayloadProvider, readingServiceProvider, readingTourSamplePayload,
          [](const ReadingExercisePayload& payload) {
            std::vector<std::string> ids;
            for (const auto& slot : payload.teile) ids.push_back(readingSlotId(slot));
            return ids;
          },
          [](const ReadingExercisePayload& payload, const std::map<std::string, int>& progress) {
            return exerciseTypesFromPayload(payload, progress);
          });
    },
    container::Options{"readingExerciseTypesProvider"});

const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> readingAttemptsProvider =
    practiceAttemptsFamily(readingServiceProvider, "readingAttemptsProvider");

// Drops the payload and the part list derived from it together. readingExerciseProvider is not
// named here, so this callback does not itself reload the content of an exercise page in use.
const container::Provider<bool> readingRefreshOnReconnectProvider =
    practiceReloadOnReconnectProvider("readingRefreshOnReconnectProvider", [](const container::Ref& r) {
      r.invalidate(readingExercisePayloadProvider);
      r.invalidate(readingExerciseTypesProvider);
    });

}  // namespace sorvani::app
