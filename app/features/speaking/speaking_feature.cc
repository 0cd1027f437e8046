/*
 * Wires the speaking module into the dependency container: the repository and its service, the
 * live conversation chain, speech recognition and the pages. The live providers build on each
 * other, from API client to session service to controller, and the controller also takes the
 * platform object. Registration adds the module's share of the session wipe, reads the binder that
 * listens for ended sessions, then adds the page builders. The repository slot has no value of its
 * own, so its override has to be in place before a provider that depends on it is read.
 */
#include "app/features/speaking/speaking_feature.h"

#include "app/features/speaking/data/speaking_attempts_local_storage.h"
#include "app/models/logging/log.h"
#include "app/network/api_client.h"
#include "app/storage/session/session_events.h"
#include "app/storage/session/session_wipe.h"
#include "app/features/speaking/domain/speaking_speech.h"
#include "app/ui/router/page_registry.h"
#include "app/features/speaking/presentation/pages/speaking_config_page.h"
#include "app/features/speaking/presentation/pages/speaking_evaluation_result_page.h"
#include "app/features/speaking/presentation/pages/speaking_exercise_page.h"
#include "app/features/speaking/presentation/pages/speaking_hub_page.h"
#include "app/features/speaking/presentation/pages/speaking_stt_sandbox_page.h"
#include "app/features/speaking/presentation/pages/speaking_vessa_live_page.h"
#include "app/foundation/providers/practice_content_providers.h"
#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {

const container::Slot<std::shared_ptr<SpeakingRepository>> speakingRepositoryProvider(
    "speakingRepositoryProvider",
    "the speaking repository must be overridden in the root dependency container of the entry point");

// This is the one dependency here taken with watch; the other providers use read.
const container::Provider<std::shared_ptr<SpeakingService>> speakingServiceProvider(
    [](container::Ref& ref) { return std::make_shared<SpeakingService>(ref.watch(speakingRepositoryProvider)); },
    container::Options{"speakingServiceProvider"});

const container::FutureProvider<std::vector<SpeakingExerciseType>> speakingExerciseTypesProvider(
    [](container::Ref& ref) -> async::Task<std::vector<SpeakingExerciseType>> {
      // The service is held in a local shared_ptr, so it outlives the suspension below, and ref is
      // not touched after that point.
      auto service = ref.read(speakingServiceProvider);
      auto list = co_await service->getExerciseTypes();
      // The image fallback is applied to each entry before the list is published, so readers of
      // this provider get the adjusted types and need not repeat it.
      for (auto& t : list) t = speakingTypeWithImageFallback(std::move(t));
      co_return list;
    },
    container::Options{"speakingExerciseTypesProvider"});

// Each type id is its own entry with its own attempts, loaded through the same service as the type
// list.
const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> speakingAttemptsProvider(
    [](container::Ref& ref, const std::string& typeId) -> async::Task<std::vector<ExerciseAttempt>> {
      auto service = ref.read(speakingServiceProvider);
      co_return co_await service->getAttempts(typeId);
    });

// Starts with no value, so a reader has to handle the case where no configuration has been set
// yet.
const container::StateProvider<std::optional<SpeakingSessionConfig>> speakingSessionConfigProvider(
    [](const container::Ref&) { return std::optional<SpeakingSessionConfig>(); },
    container::Options{"speakingSessionConfigProvider"});

const container::StateProvider<std::optional<SpeakingPendingEvaluation>> speakingPendingEvaluationProvider(
    [](const container::Ref&) { return std::optional<SpeakingPendingEvaluation>(); },
    container::Options{"speakingPendingEvaluationProvider"});

// The lambda names its return type because make_shared yields the concrete client, while the
// provider's value is the interface pointer.
const container::Provider<std::shared_ptr<SpeakingLiveApi>> speakingLiveApiProvider(
    [](container::Ref& ref) -> std::shared_ptr<SpeakingLiveApi> {
      return std::make_shared<SpeakingLiveApiClient>(ref.read(apiClientProvider));
    },
    container::Options{"speakingLiveApiProvider"});

const container::Provider<std::shared_ptr<SpeakingLiveSessionService>> speakingLiveSessionServiceProvider(
    [](container::Ref& ref) { return std::make_shared<SpeakingLiveSessionService>(ref.read(speakingLiveApiProvider)); },
    container::Options{"speakingLiveSessionServiceProvider"});

// Topics come through the same API provider as the live session service, without passing through
// that service or the controller.
const container::FutureProvider<std::vector<VessaTopic>> speakingVessaTopicsProvider(
    [](container::Ref& ref) -> async::Task<std::vector<VessaTopic>> {
      auto api = ref.read(speakingLiveApiProvider);
      co_return co_await api->listVessaTopics();
    },
    container::Options{"speakingVessaTopicsProvider"});

const container::Provider<std::shared_ptr<SpeakingVessaLivePlatform>> speakingVessaLivePlatformProvider(
    [](container::Ref&) { return createSpeakingVessaLivePlatform(); },
    container::Options{"speakingVessaLivePlatformProvider"});

const container::Provider<std::shared_ptr<SpeakingVessaLiveController>> speakingVessaLiveControllerProvider(
    [](container::Ref& ref) {
      auto platform = ref.read(speakingVessaLivePlatformProvider);
      // One platform object fills three of the controller's roles, so they share whatever state
      // that object holds.
      auto c = std::make_shared<SpeakingVessaLiveController>(ref.read(speakingLiveSessionServiceProvider), platform,
                                                             platform, platform);
      // Stopping is asynchronous and a dispose callback cannot await, so the work is spawned.
      // Dispose follows only once stop has finished, and the shared_ptr keeps the controller alive
      // until then.
      ref.onDispose([c] {
        async::spawn(
            [](std::shared_ptr<SpeakingVessaLiveController> c) -> async::Task<void> {
              // The controller arrives as a parameter rather than a capture: parameters are copied
              // into the coroutine's frame, while captures would die with this temporary lambda at
              // the end of the spawning statement.
              co_await c->stop();
              c->dispose();
            }(c),
            "speaking controller dispose");
      });
      return c;
    },
    container::Options{"speakingVessaLiveControllerProvider"});

// The bool carries no information; reading the provider is what creates the subscription, which
// then lasts until the provider is disposed.
const container::Provider<bool> speakingSessionEndBinderProvider(
    [](container::Ref& ref) {
      // The event callback runs after this builder has returned, so it keeps a pointer to the
      // container, which must outlive the subscription, instead of using ref.
      auto* c = &ref.container();
      auto sub =
          std::make_shared<async::Subscription>(ref.read(sessionEventsProvider)->subscribe([c](const SessionEvent& e) {
            if (e.kind != SessionEventKind::ended) return;
            // The controller is looked up when the event arrives, so setting up the binder does
            // not itself build the live conversation objects.
            auto controller = c->read(speakingVessaLiveControllerProvider);
            async::spawn(
                [](std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> {
                  // Only stops the conversation. Disposal stays with the controller's own
                  // provider, so the two paths do not both tear it down here.
                  co_await ctl->stop();
                }(controller),
                "speaking session end");
          }));
      ref.onDispose([sub] { sub->cancel(); });
      return true;
    },
    container::Options{"speakingSessionEndBinderProvider"});

container::Override speakingRepositoryOverride() {
  return practiceRepositoryOverride<SpeakingRepositoryImpl, SpeakingAttemptsLocalStorage>(speakingRepositoryProvider);
}

const container::Provider<std::shared_ptr<SpeakingSttRecognizer>> speakingSttRecognizerProvider(
    [](container::Ref&) -> std::shared_ptr<SpeakingSttRecognizer> {
      return std::make_shared<UnavailableSpeakingSttRecognizer>();
    },
    container::Options{"speakingSttRecognizerProvider"});

// The provider's value is a function, not a service. The recognizer is read once and shared by the
// sessions made from it, while each call creates a new platform wrapper and a new service.
const container::Provider<SpeakingSttServiceFactory> speakingSttServiceFactoryProvider(
    [](container::Ref& ref) -> SpeakingSttServiceFactory {
      auto recognizer = ref.read(speakingSttRecognizerProvider);
      return [recognizer] {
        // The platform wrapper and the service get the same clock, so both measure time from one
        // source.
        auto clock = mainLoopSpeakingClock();
        return std::make_shared<SpeakingSttService>(std::make_shared<DeviceSpeakingSttPlatform>(recognizer, clock),
                                                    clock);
      };
    },
    container::Options{"speakingSttServiceFactoryProvider"});

// Lets other modules use this recognition through the general factory type. The inner lambda
// converts the speaking service pointer to the general one on each call.
container::Override speakingSttServiceOverride() {
  return speechToTextServiceFactoryProvider.overrideWith([](container::Ref& ref) -> SpeechToTextServiceFactory {
    auto factory = ref.read(speakingSttServiceFactoryProvider);
    return [factory]() -> std::shared_ptr<SpeechToTextService> { return factory(); };
  });
}

void invalidateSpeakingSessionProviders(container::Container& c) {
  c.invalidate(speakingExerciseTypesProvider);
  // The family is passed without a type id, so this is not limited to the history of one exercise
  // type.
  c.invalidate(speakingAttemptsProvider);
}

void registerSpeakingPages(container::Container& c) {
  auto& reg = PageRegistry::instance();
  // The registry is a singleton that keeps these builders, and each runs when its page is opened.
  // The container behind this pointer must therefore outlive every later use of the routes.
  container::Container* cp = &c;
  reg.add("speaking", {[cp](const PageArgs&) -> Gtk::Widget* { return buildSpeakingHub(*cp); }, {}, {}});
  reg.add("speakingConfig", {[cp](const PageArgs& a) -> Gtk::Widget* {
                               // The managed widget belongs to the GTK container it is placed in,
                               // so the builder hands out a plain pointer and nobody deletes it by
                               // hand.
                               return Gtk::make_managed<SpeakingConfigPage>(*cp, a.text("partId"));
                             },
                             {},
                             {}});
  reg.add("speakingExercise", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                 // The same page serves practice and preview; the route's
                                 // previewOnly flag is read when the page is built.
                                 return Gtk::make_managed<SpeakingExercisePage>(*cp, a.text("partId"),
                                                                                a.flag("previewOnly"));
                               },
                               {},
                               {}});
  reg.add("speakingEvaluationResult", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                         return Gtk::make_managed<SpeakingEvaluationResultPage>(*cp, a.text("partId"));
                                       },
                                       {},
                                       {}});
  reg.add("speakingVessaLive",
          {[cp](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<SpeakingVessaLivePage>(*cp); }, {}, {}});
  reg.add("speakingSttSandbox",
          {[cp](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<SpeakingSttSandboxPage>(*cp); }, {}, {}});
}

void registerSpeakingFeature(container::Container& c) {
  addSessionWipeShare(c, speakingSessionWipeShare());
  // The result is dropped on purpose: the read is there to set up the subscription to session
  // events.
  c.read(speakingSessionEndBinderProvider);
  registerSpeakingPages(c);
}

}  // namespace sorvani::app
