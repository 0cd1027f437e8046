#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/reading/reading_feature.h"

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/network/api_client.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_config_page.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/reading/presentation/reading_exercise_type_page.h"
#include "app/features/reading/presentation/reading_result_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/practice_module/corrected_practice_module.h"

namespace sorvani::app {

namespace {

PracticeModuleDescriptor describeReading() {
  PracticeModuleDescriptor d;
  d.key = "lesen";
  d.name = "reading";
  d.icon = "zr-book-open-symbolic";
  d.routes.hub = "reading";
  d.routes.config = "readingConfig";
  d.routes.exercise = "readingExercise";
  d.routes.result = "readingResult";
  d.routes.storedResult = page_keys::examsReadingResultLoader;
  auto& k = d.texts;
  k.hubEyebrow = "readingHubKicker";
  k.hubTitle = "readingHubTitle";
  k.hubSubtitle = "readingHubSubtitle";
  k.hubProgress = "readingProgressLabel";
  k.hubStateTitle = "readingHubStateTitle";
  k.configUnderDevelopment = "readingConfigUnderDevelopment";
  k.configNetworkError = "readingConfigNetworkError";
  k.configRetry = "readingRetry";
  k.configTitle = "readingConfigTitle";
  k.modeTraining = "readingModeTraining";
  k.modeTimed = "readingModeTimed";
  k.trainingDescription = "readingTrainingDescription";
  k.timedDescription = "readingTimedDescription";
  k.history = "readingHistory";
  k.noAttempts = "readingNoAttempts";
  k.noAttemptsHint = "readingFirstExercise";
  k.start = "readingStart";
  k.duration = "readingDuration";
  k.noCorrectionStored = "readingNoCorrectionStored";
  k.leave = "readingBack";
  d.partLabel = [](const AppLocalizations& l, int n) { return l.lesenPart(n); };
  auto& p = d.providers;
  p.listenExerciseTypes = listenExerciseTypesOf(readingExerciseTypesProvider);
  p.attempts = &readingAttemptsProvider;
  p.refreshOnReconnect = &readingRefreshOnReconnectProvider;
  p.sessionEndBinder = &readingSessionEndBinderProvider;
  p.retryParts = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(readingExerciseTypesProvider);
  };
  describeCorrectedPractice<ReadingExercisePayload, ReadingResultArgs, ReadingExerciseTypePage, ReadingConfigPage,
                            ReadingExercisePage, ReadingResultPage>(d, readingServiceProvider, "reading",
                                                                    readingResultArgsFromDetail);
  return d;
}

}  // namespace

const PracticeModuleDescriptor& readingModule() {
  static const PracticeModuleDescriptor module = describeReading();
  return module;
}

container::Override readingRepositoryOverride() {
  return readingRepositoryProvider.overrideWith([](container::Ref& ref) -> std::shared_ptr<ReadingRepository> {
    auto* c = &ref.container();
    return std::make_shared<ReadingRepositoryImpl>(
        ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
        [c] { return std::make_shared<ReadingAttemptsLocalStorage>(c->read(activePracticeStorageBucketProvider)); },
        [c] { return c->read(accountRemoteSyncEnabledProvider); });
  });
}

void registerReadingFeature(container::Container& container) {
  addSessionWipeShare(container, readingSessionWipeShare());
  registerPracticeModule(container, readingModule());
}

}  // namespace sorvani::app
