/*
 * Describes the reading module as data and plugs it into the shared practice module template.
 * describeReading fills a descriptor, readingModule hands out the one instance, and
 * registerReadingFeature passes it on with the service, the result arguments and the result page.
 * The repository goes a separate way, as an override built here for the caller to install.
 */
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/reading/reading_feature.h"

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/reading/presentation/reading_result_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/practice_content_providers.h"
#include "app/ui/practice_module/corrected_practice_module.h"

namespace sorvani::app {

namespace {

PracticeModuleDescriptor describeReading() {
  PracticeModuleDescriptor d;
  d.name = "reading";
  d.key = "lesen";
  d.icon = "zr-book-open-symbolic";
  d.textKeys = {{PracticeText::hubEyebrow, "readingHubKicker"}};
  // The localizations come in with each call, so the label follows the language passed then,
  // although the descriptor is built only once.
  d.partLabel = [](const AppLocalizations& l, int n) { return l.lesenPart(n); };
  d.listenExerciseTypes = listenExerciseTypesOf(readingExerciseTypesProvider);
  describeCorrectedModule<ReadingExercisePage>(d, readingServiceProvider, readingExerciseTypesProvider,
                                               readingAttemptsProvider, readingRefreshOnReconnectProvider,
                                               readingSessionEndBinderProvider);
  return d;
}

}  // namespace

const PracticeModuleDescriptor& readingModule() {
  // Built on the first call; each later call returns the same object, so pages can keep the
  // reference.
  static const PracticeModuleDescriptor module = describeReading();
  return module;
}

container::Override readingRepositoryOverride() {
  return practiceRepositoryOverride<ReadingRepositoryImpl, ReadingAttemptsLocalStorage>(readingRepositoryProvider);
}

void registerReadingFeature(container::Container& container) {
  addSessionWipeShare(container, readingSessionWipeShare());
  registerCorrectedModule<ReadingExercisePayload, ReadingResultArgs>(container, readingModule(), readingServiceProvider,
                                                                     readingResultArgsFromDetail, readingResultPage);
}

}  // namespace sorvani::app
