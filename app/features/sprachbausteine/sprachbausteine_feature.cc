/*
 * Describes the module to the practice module template and connects it to the root container. The
 * descriptor is filled once with names, text keys and provider hooks, then shared by reference
 * with registration and the pages. Registration adds the service and the result functions to it,
 * while the repository is supplied separately as a container override.
 */
#include "app/features/sprachbausteine/data/sprachbausteine_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"

#include <gtkmm.h>

#include "app/network/config/environment.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_image_path.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_result_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/practice_content_providers.h"
#include "app/ui/practice_module/corrected_practice_module.h"

namespace sorvani::app {

namespace {

PracticeModuleDescriptor describeSprachbausteine() {
  PracticeModuleDescriptor d;
  d.name = "sprachbausteine";
  d.key = "sprachbausteine";
  d.icon = "zr-pen-symbolic";
  d.textKeys = {{PracticeText::hubSubtitle, "sprachbausteineHubDescription"},
                {PracticeText::noAttemptsHint, "sprachbausteineNoAttemptsHint"}};
  d.partLabel = [](const AppLocalizations& l, int n) { return l.sprachbausteinePart(n); };
  d.listenExerciseTypes =
      listenExerciseTypesOf(sprachbausteineExerciseTypesProvider, [](std::vector<ExerciseType>& types) {
        // Changes the paths in the list it is given, so whatever shows these types gets filtered
        // picture paths.
        for (auto& t : types) t.imagePath = sprachbausteineSafeImagePath(t.imagePath, Environment::apiBaseUrl());
      });
  describeCorrectedModule<SprachbausteineExercisePage>(
      d, sprachbausteineServiceProvider, sprachbausteineExerciseTypesProvider, sprachbausteineAttemptsProvider,
      sprachbausteineRefreshOnReconnectProvider, sprachbausteineSessionEndBinderProvider);
  // Assigned after describeCorrectedModule, so this function stands even if that call sets a
  // retryPart of its own.
  d.retryPart = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(sprachbausteineExercisePayloadProvider);
  };
  return d;
}

}  // namespace

const PracticeModuleDescriptor& sprachbausteineModule() {
  // Built on the first call and kept until the process ends, so callers may hold on to the
  // reference. Later calls return the same object.
  static const PracticeModuleDescriptor module = describeSprachbausteine();
  return module;
}

container::Override sprachbausteineRepositoryOverride() {
  return practiceRepositoryOverride<SprachbausteineRepositoryImpl, SprachbausteineAttemptsLocalStorage>(
      sprachbausteineRepositoryProvider);
}

void registerSprachbausteineFeature(container::Container& container) {
  // Enters the module's share in the session wipe, which would otherwise run without it.
  addSessionWipeShare(container, sprachbausteineSessionWipeShare());
  registerCorrectedModule<SprachbausteineExercisePayload, SprachbausteineResultArgs>(
      container, sprachbausteineModule(), sprachbausteineServiceProvider, sprachbausteineResultArgsFromDetail,
      sprachbausteineResultPage);
}

}  // namespace sorvani::app
