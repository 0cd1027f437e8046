#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/reading/reading_feature.h"

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/api_client.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_config_page.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/reading/presentation/reading_exercise_type_page.h"
#include "app/features/reading/presentation/reading_result_page.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {

namespace {

async::Task<bool> hasCorrection(container::Container& c, std::string part, std::string attemptId) {
  auto detail = co_await c.read(readingServiceProvider)->getAttemptDetail(part, attemptId);
  co_return detail && detail->hasCorrige();
}

async::Task<std::optional<std::any>> loadStoredResult(container::Container& c, std::string part,
                                                      std::string attemptId) {
  auto service = c.read(readingServiceProvider);
  auto detail = co_await service->getAttemptDetail(part, attemptId);
  if (!detail || !detail->hasCorrige()) co_return std::nullopt;
  std::optional<ReadingExercisePayload> payload;
  if (detail->corrections.empty() && !detail->answers.empty()) {
    try {
      // The attempt does not record its model test: this week's is the one most likely
      // answered (and its content is the one cached).
      const int modelltest = co_await c.future(activeTrainingModelltestNumberProvider);
      payload = co_await service->getExercise(modelltest);
    } catch (...) {
      log::swallowed("reading", "loading the exercise of a stored attempt");  // the result shows without rows
    }
  }
  co_return std::any(
      readingResultArgsFromDetail(part, *detail, payload ? &*payload : nullptr, AppScope::instance().l10n()));
}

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
  p.hasCorrection = hasCorrection;
  p.loadStoredResult = loadStoredResult;
  d.pages.hub = [](container::Container& c, const PageArgs&) -> Gtk::Widget* {
    return Gtk::make_managed<ReadingExerciseTypePage>(c);
  };
  d.pages.config = [](container::Container& c, const PageArgs& a) -> Gtk::Widget* {
    return Gtk::make_managed<ReadingConfigPage>(c, a.text("partId"));
  };
  d.pages.exercise = [](container::Container& c, const PageArgs& a) -> Gtk::Widget* {
    return Gtk::make_managed<ReadingExercisePage>(c, a.text("partId"), a.flag("timed"));
  };
  d.resultPage = [](container::Container& c, const std::any& extra) -> Gtk::Widget* {
    const auto* args = std::any_cast<ReadingResultArgs>(&extra);
    return Gtk::make_managed<ReadingResultPage>(c, args ? *args : ReadingResultArgs{});
  };
  d.resultPartOf = practiceResultPartOf<ReadingResultArgs>();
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
