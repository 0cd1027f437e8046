#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"

#include <gtkmm.h>

#include "app/network/config/environment.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/network/api_client.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_image_path.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_config_page.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_type_page.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_result_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/practice_module/corrected_practice_module.h"

namespace sorvani::app {

namespace {

PracticeModuleDescriptor describeSprachbausteine() {
  PracticeModuleDescriptor d;
  d.key = "sprachbausteine";
  d.name = "sprachbausteine";
  d.icon = "zr-pen-symbolic";
  d.routes.hub = "sprachbausteine";
  d.routes.config = "sprachbausteineConfig";
  d.routes.exercise = "sprachbausteineExercise";
  d.routes.result = "sprachbausteineResult";
  d.routes.storedResult = page_keys::examsSprachbausteineResultLoader;
  auto& k = d.texts;
  k.hubEyebrow = "sprachbausteineHubEyebrow";
  k.hubTitle = "sprachbausteineHubTitle";
  k.hubSubtitle = "sprachbausteineHubDescription";
  k.hubProgress = "sprachbausteineProgressLabel";
  k.hubStateTitle = "sprachbausteineHubStateTitle";
  k.configUnderDevelopment = "sprachbausteineConfigUnderDevelopment";
  k.configNetworkError = "sprachbausteineConfigNetworkError";
  k.configRetry = "sprachbausteineRetry";
  k.configTitle = "sprachbausteineConfigTitle";
  k.modeTraining = "sprachbausteineModeTraining";
  k.modeTimed = "sprachbausteineModeTimed";
  k.trainingDescription = "sprachbausteineTrainingDescription";
  k.timedDescription = "sprachbausteineTimedDescription";
  k.history = "sprachbausteineHistory";
  k.noAttempts = "sprachbausteineNoAttempts";
  k.noAttemptsHint = "sprachbausteineNoAttemptsHint";
  k.start = "sprachbausteineStart";
  k.duration = "sprachbausteineDuration";
  k.noCorrectionStored = "sprachbausteineNoCorrectionStored";
  k.leave = "sprachbausteineBack";
  d.partLabel = [](const AppLocalizations& l, int n) { return l.sprachbausteinePart(n); };
  auto& p = d.providers;
  p.listenExerciseTypes =
      listenExerciseTypesOf(sprachbausteineExerciseTypesProvider, [](std::vector<ExerciseType>& types) {
        for (auto& t : types) t.imagePath = sprachbausteineSafeImagePath(t.imagePath, Environment::apiBaseUrl());
      });
  p.attempts = &sprachbausteineAttemptsProvider;
  p.refreshOnReconnect = &sprachbausteineRefreshOnReconnectProvider;
  p.sessionEndBinder = &sprachbausteineSessionEndBinderProvider;
  p.retryParts = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(sprachbausteineExerciseTypesProvider);
  };
  p.retryPart = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(sprachbausteineExercisePayloadProvider);
  };
  describeCorrectedPractice<SprachbausteineExercisePayload, SprachbausteineResultArgs, SprachbausteineExerciseTypePage,
                            SprachbausteineConfigPage, SprachbausteineExercisePage, SprachbausteineResultPage>(
      d, sprachbausteineServiceProvider, "sprachbausteine", sprachbausteineResultArgsFromDetail);
  return d;
}

}  // namespace

const PracticeModuleDescriptor& sprachbausteineModule() {
  static const PracticeModuleDescriptor module = describeSprachbausteine();
  return module;
}

container::Override sprachbausteineRepositoryOverride() {
  return sprachbausteineRepositoryProvider.overrideWith(
      [](container::Ref& ref) -> std::shared_ptr<SprachbausteineRepository> {
        auto* c = &ref.container();
        return std::make_shared<SprachbausteineRepositoryImpl>(
            ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
            [c] {
              return std::make_shared<SprachbausteineAttemptsLocalStorage>(
                  c->read(activePracticeStorageBucketProvider));
            },
            [c] { return c->read(accountRemoteSyncEnabledProvider); });
      });
}

void registerSprachbausteineFeature(container::Container& container) {
  addSessionWipeShare(container, sprachbausteineSessionWipeShare());
  registerPracticeModule(container, sprachbausteineModule());
}

}  // namespace sorvani::app
