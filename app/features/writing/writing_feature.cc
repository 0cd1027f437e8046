#include "app/features/writing/data/writing_attempts_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/writing/writing_feature.h"

#include "app/network/config/environment.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/network/api_client.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/session/session_events.h"
#include "app/storage/process_stores.h"
#include "app/storage/vx_secure_storage.h"
#include "app/sync/offline_submit_providers.h"
#include "app/features/writing/domain/writing_tour_samples.h"
#include "app/features/writing/presentation/pages/writing_correction_result_page.h"
#include "app/features/writing/presentation/pages/writing_exercise_page.h"
#include "app/features/writing/presentation/pages/writing_vorbereitung_page.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/product_tour.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/models/logging/log.h"
#include "sorvani/container/gtk.h"
#include "app/foundation/providers/home_providers.h"

namespace sorvani::app {

namespace {

// The one writing part: its list is made from this part's task.
constexpr const char* kWritingPartId = "1";

// The notice's tap: the correction, in the exams catalogue when the learner is there.
void openCorrection(const std::string& attemptId, const std::string& teilId) {
  ZrSnackBar::dismissCurrent();
  openPracticeStoredResult(writingModule(), teilId, attemptId);
}
}  // namespace

const container::Provider<std::shared_ptr<WritingRepository>> writingRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<WritingRepository> {
      auto* c = &ref.container();
      return std::make_shared<WritingRepositoryImpl>(
          ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
          [c] { return std::make_shared<WritingAttemptsLocalStorage>(c->read(activePracticeStorageBucketProvider)); },
          [c] { return c->read(accountRemoteSyncEnabledProvider); });
    },
    container::Options{"writingRepositoryProvider"});

const container::Provider<std::shared_ptr<WritingService>> writingServiceProvider([](container::Ref& ref) {
  return std::make_shared<WritingService>(ref.watch(writingRepositoryProvider));
});

const container::FutureProvider<std::vector<ExerciseType>> writingExerciseTypesProvider(
    [](container::Ref& ref) -> async::Task<std::vector<ExerciseType>> {
      if (ref.watch(isProductTourActiveProvider)) co_return WritingMockData::exerciseTypes();
      auto service = ref.read(writingServiceProvider);
      // Watched, as the task is: a new week's number lists that model test's part.
      const int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
      // The part is named after the week's task, loaded first (see getExerciseTypes).
      try {
        co_await ref.future(writingExercisePayloadProvider(std::string(kWritingPartId)));
      } catch (...) {
        // Offline without the week's task: the part list on the device stands.
        log::ignored("writing", "loading the week's task for the part list");
      }
      auto r = co_await service->getExerciseTypes(modelltest);
      co_return r.types;
    });

const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> writingAttemptsProvider(
    [](container::Ref& ref, const std::string& teil) -> async::Task<std::vector<ExerciseAttempt>> {
      if (ref.watch(isProductTourActiveProvider)) co_return WritingMockData::attemptsFor(teil);
      auto service = ref.read(writingServiceProvider);
      co_return co_await service->getAttempts(teil);
    });

const container::FutureProviderFamily<WritingExercisePayload, std::string> writingExercisePayloadProvider(
    [](container::Ref& ref, const std::string& teil) -> async::Task<WritingExercisePayload> {
      if (ref.watch(isProductTourActiveProvider)) co_return writingTourExerciseFor(teil);
      auto service = ref.read(writingServiceProvider);
      const std::string id = teil;
      const int modelltest = co_await ref.future(activeTrainingModelltestNumberProvider);
      co_return co_await service->getExercise(id, modelltest);
    });

const container::Provider<std::shared_ptr<WritingCorrectionStore>> writingCorrectionLocalStorageProvider(
    [](container::Ref&) { return std::make_shared<WritingCorrectionStore>(); });

const container::FutureProviderFamily<std::optional<WritingCorrectionResult>, WritingCorrectionKey>
    writingCorrectionResultProvider([](container::Ref& ref, const WritingCorrectionKey& key)
                                        -> async::Task<std::optional<WritingCorrectionResult>> {
      // The tour's result preview never reads the learner's stored corrections.
      if (key == WritingCorrectionKey{kWritingTourAttemptId, kWritingTourTeilId}) {
        co_return writingTourSampleCorrection();
      }
      auto store = ref.read(writingCorrectionLocalStorageProvider);
      co_return co_await store->getCorrection(key.first, key.second);
    });

const container::Provider<std::shared_ptr<WritingSocketClient>> writingSocketClientProvider([](container::Ref&) {
  return std::make_shared<WritingSocketClient>(
      Environment::apiBaseUrl(),
      []() -> async::Task<std::optional<std::string>> { co_return co_await appSecureStorage().getAuthToken(); });
});

const container::StateProvider<std::string> writingCorrectionHandledAttemptIdProvider(
    [](const container::Ref&) { return std::string(); },
    container::Options{"writingCorrectionHandledAttemptIdProvider"});

const container::Provider<std::shared_ptr<WritingCorrectionCoordinator>> writingCorrectionCoordinatorProvider(
    [](container::Ref& ref) {
      auto* c = &ref.container();
      WritingCoordinatorUi ui;
      ui.correctionReady = [](const std::string& attemptId, const std::string& teilId, int score) {
        ZrSnackBar::showSuccess(
            nullptr,
            currentL10n().format("writingScoreLine", {{"score", score}}) + "\n" +
                currentL10n().text("writingTapToView"),
            currentL10n().text("writingCorrectionReady"), [attemptId, teilId] { openCorrection(attemptId, teilId); },
            true);
      };
      ui.polledCorrection = [](const std::string& attemptId, const std::string& teilId, int score,
                               const std::string& feedback) {
        ZrSnackBar::showSuccess(
            nullptr, feedback, currentL10n().format("writingScoreLine", {{"score", score}}),
            [attemptId, teilId] { openCorrection(attemptId, teilId); }, false);
      };
      ui.storeFailed = [](const std::string&) {
        ZrSnackBar::showError(nullptr, currentL10n().text("writingStoreFailed"));
      };
      ui.refresh = [c](const std::string& teilId, const std::string& attemptId) {
        c->invalidate(writingAttemptsProvider(teilId));
        c->invalidate(writingExerciseTypesProvider);
        c->invalidate(homeDataProvider);
        // A result page already shown for this attempt reads the cache again.
        c->invalidate(writingCorrectionResultProvider(WritingCorrectionKey{attemptId, teilId}));
      };
      ui.lastHandled = [c] { return c->read(writingCorrectionHandledAttemptIdProvider); };
      ui.handled = [c](const std::string& attemptId) {
        c->read(writingCorrectionHandledAttemptIdProvider.notifier()).set(attemptId);
      };
      return std::make_shared<WritingCorrectionCoordinator>([c] { return c->read(writingServiceProvider); },
                                                            ref.read(writingCorrectionLocalStorageProvider),
                                                            mainLoopWritingScheduler(), ui);
    });

const container::StateProvider<std::shared_ptr<WritingPrepSession>> writingPrepSessionProvider(
    [](const container::Ref&) { return std::shared_ptr<WritingPrepSession>(); }, container::Options{"writingPrep"});

const container::Provider<bool> writingCorrectionWsBinderProvider([](container::Ref& ref) {
  auto coordinator = ref.read(writingCorrectionCoordinatorProvider);
  auto sockets = ref.read(writingSocketClientProvider);
  std::weak_ptr<WritingCorrectionCoordinator> weak = coordinator;
  sockets->setCorrectionReadyCallback([weak](const nlohmann::json& payload) {
    auto c = weak.lock();
    if (!c) return;
    async::spawn([](std::shared_ptr<WritingCorrectionCoordinator> c,
                    nlohmann::json p) -> async::Task<void> { co_await c->onCorrectionReady(std::move(p)); }(c, payload),
                 "correction ready");
  });
  std::weak_ptr<WritingSocketClient> weakSockets = sockets;
  ref.onDispose([weakSockets] {
    if (auto s = weakSockets.lock()) s->clearCorrectionReadyCallback();
  });
  return true;
});

const container::Provider<bool> writingRefreshOnReconnectProvider(
    [](container::Ref& ref) {
      ref.listen(isOnlineProvider,
                 [ref](const container::AsyncValue<bool>* previous, const container::AsyncValue<bool>& next) {
                   if (!previous) return;
                   const bool* was = previous->valueOrNull();
                   const bool* now = next.valueOrNull();
                   if (!was || !now || *was || !*now) return;
                   ref.invalidate(writingExerciseTypesProvider);
                   ref.invalidate(writingExercisePayloadProvider);
                 });
      return true;
    },
    container::Options{"writingRefreshOnReconnectProvider"});

void writingSessionChanged(container::Container& c) {
  c.read(writingCorrectionCoordinatorProvider)->clearSessionState();
  c.read(writingSocketClientProvider)->disconnect();
  c.invalidate(writingExerciseTypesProvider);
  c.invalidate(writingExercisePayloadProvider);
  c.invalidate(writingAttemptsProvider);
  c.invalidate(writingCorrectionResultProvider);
}

const container::Provider<std::shared_ptr<async::Subscription>> writingSessionBinderProvider(
    [](container::Ref& ref) {
      auto* c = &ref.container();
      // A sign-out, a server-ended session and a new sign-in each close the old session's
      // socket and stop its polling.
      auto sub =
          std::make_shared<async::Subscription>(c->read(sessionEventsProvider)->subscribe([c](const SessionEvent& e) {
            if (e.kind == SessionEventKind::ended || e.kind == SessionEventKind::established) writingSessionChanged(*c);
          }));
      ref.onDispose([sub] { sub->cancel(); });
      return sub;
    },
    container::Options{"writingSessionBinderProvider"});

namespace {

// An attempt of the history opens its result when its correction has arrived (stored here,
// or found on the server and stored now).
async::Task<bool> hasCorrection(container::Container& c, std::string part, std::string attemptId) {
  auto store = c.read(writingCorrectionLocalStorageProvider);
  auto r = co_await store->getCorrection(attemptId, part);
  if (!r) r = co_await c.read(writingServiceProvider)->fetchCorrectionResult(attemptId, part);
  if (!r) co_return false;
  c.invalidate(writingCorrectionResultProvider(WritingCorrectionKey{attemptId, part}));
  co_return true;
}

PracticeModuleDescriptor describeWriting() {
  PracticeModuleDescriptor d;
  d.name = "writing";
  d.key = "schreiben";
  d.icon = "document-edit-symbolic";
  d.textKeys = {{PracticeText::hubProgress, "writingProgress"},
                {PracticeText::hubStateTitle, "writingExerciseType"},
                {PracticeText::configUnderDevelopment, "writingUnderDevelopment"},
                {PracticeText::configNetworkError, "writingNetworkError"},
                {PracticeText::configRetry, "writingRetryLoad"},
                {PracticeText::configTitle, "writingConfiguration"},
                {PracticeText::modeTraining, "writingTraining"},
                {PracticeText::modeTimed, "writingTimed"},
                {PracticeText::trainingDescription, "writingPracticeDescription"},
                {PracticeText::noAttemptsHint, "writingStartFirst"},
                {PracticeText::start, "writingStartExercise"},
                {PracticeText::noCorrectionStored, "writingCorrectionUnavailable"},
                {PracticeText::leave, "writingLeave"}};
  // The start leads through the preparation, which gives way to the exercise; the result is
  // opened with the attempt in its query (the correction is stored, not handed over).
  d.routes = {{PracticeRoute::exercise, "writingPrep"}, {PracticeRoute::result, "writingCorrectionResult"}};
  d.viewOnlyUnderExams = true;
  d.partLabel = [](const AppLocalizations& l, int n) { return l.schreibenPart(n); };
  d.listenExerciseTypes = listenExerciseTypesOf(writingExerciseTypesProvider);
  d.attempts = &writingAttemptsProvider;
  d.refreshOnReconnect = &writingRefreshOnReconnectProvider;
  d.retryParts = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    // The list is made from the task: a failed task is asked again with it.
    c.invalidate(writingExercisePayloadProvider);
    c.invalidate(writingExerciseTypesProvider);
  };
  d.retryPart = [](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(writingExerciseTypesProvider);
    c.invalidate(writingExercisePayloadProvider);
  };
  d.hasCorrection = hasCorrection;
  // The configuration loads the part's task ahead of the session (it does not show it).
  d.onConfigBuilt = [](Gtk::Widget& page, container::Container& c, const std::string& part) {
    if (part.empty()) return;  // no part: nothing to start
    container::gtk::listenWhileAlive(page, c, writingExercisePayloadProvider(part),
                                     [](const container::AsyncValue<WritingExercisePayload>*,
                                        const container::AsyncValue<WritingExercisePayload>&) {});
  };
  d.exercisePage = [](container::Container& c, const std::string& part, bool timed) -> Gtk::Widget* {
    return Gtk::make_managed<WritingVorbereitungPage>(c, part, timed);
  };
  // The session binder, and the correction callback, installed before any socket exists, for
  // the life of the app.
  d.onRegister = [](container::Container& c) {
    c.read(writingSessionBinderProvider);
    c.read(writingCorrectionWsBinderProvider);
  };
  return d;
}

}  // namespace

const PracticeModuleDescriptor& writingModule() {
  static const PracticeModuleDescriptor module = describeWriting();
  return module;
}

void registerWritingPages(container::Container& c) {
  registerPracticeModule(c, writingModule());
  // The pages the template has no place for: the exercise after its preparation (the
  // catalogue's view of the task too), and the correction of a stored attempt.
  auto& reg = PageRegistry::instance();
  container::Container* cp = &c;
  reg.add("writingExercise", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                return Gtk::make_managed<WritingExercisePage>(*cp, a.text("partId"), a.flag("timed"),
                                                                              a.flag("viewOnly"));
                              },
                              {},
                              {}});
  reg.add("writingCorrectionResult", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                        return Gtk::make_managed<WritingCorrectionResultPage>(
                                            *cp, a.text("partId"), a.text("attemptId"), a.flag("embedded"));
                                      },
                                      {},
                                      {}});
}

void registerWritingFeature(container::Container& c) {
  addSessionWipeShare(c, writingSessionWipeShare());
  registerWritingPages(c);
}

}  // namespace sorvani::app
