#include "app/entry.h"

#include <gtkmm.h>

#include "app/ui/router/app_router.h"
#include "app/features/home/home_feature.h"
#include "app/exams_module_loaders.h"
#include "app/features/exams/exams_feature.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/listening_feature.h"
#include "app/features/reading/reading_feature.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"
#include "app/features/writing/writing_feature.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/features/vocab/vocab_feature.h"
#include "app/features/tour/tour_feature.h"
#include "app/features/grammar_daily/grammar_daily_feature.h"
#include "app/features/exam_day/exam_day_feature.h"
#include "app/features/reading/presentation/reading_exam_views.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exam_views.h"
#include "app/features/writing/presentation/writing_exam_views.h"
#include "app/ui/router/zr_router_guards.h"
#include "app/ui/shell/zr_accessible_values.h"
#include "app/ui/shell/shell_services.h"
#include "app/features/auth/accounts_feature.h"
#include "app/ui/account/auth_providers.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"
#include "app/features/onboarding/onboarding_feature.h"
#include "app/features/settings/settings_feature.h"
#include "app/launch_link.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/foundation/constants/app_assets.h"
#include "app/storage/process_stores.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/vx_secure_storage.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/ui/widgets/product_tour_showcase_host.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/state_probe.h"
#include "app/zarn_app.h"
#include "sorvani/channels/channels.h"
#include "sorvani/engine/view.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

namespace {
container::Container* gRoot = nullptr;

// The window must first show the first page of the first route, never the empty view: the
// first route waits on the guard's reads (the keyring), so the engine's first frame is held
// until the root navigator has that page in place.
void holdFirstFrameForFirstPage(GtkContainer* root) {
  if (!SORVANI_IS_VIEW(root)) return;
  auto* view = SORVANI_VIEW(root);
  auto* navigator = router::RouterView::root();
  if (!navigator) return;
  if (navigator->visiblePage()) return;
  sorvani_view_hold_first_frame(view);
  static async::Subscription firstPage;
  static bool released = false;
  g_object_ref(view);
  firstPage = navigator->onSynced([view, navigator] {
    if (released || !navigator->visiblePage()) return;
    released = true;
    sorvani_view_release_first_frame(view);
    g_object_unref(view);
    firstPage.cancel();
  });
}

// A link that reaches the running app (a later start hands its command line over) opens its
// page as the link the app was started with does, after the same checks; a room's join link
// among them.
void followLaterLinks() {
  // Like the container, lives until the process ends.
  static auto* links =
      new async::Subscription(channels::PluginEvents(channels::defaultPluginBus(), "sorvani/app_links/events")
                                  .listen([](const nlohmann::json& link) {
                                    if (!link.is_string() || !gRoot) return;
                                    auto route = routeOfLaunchLink(link.get<std::string>());
                                    if (!route) return;
                                    // As the learner's own leaving: never past work in progress.
                                    followHandedOverLink(*gRoot->read(appRouterProvider), std::move(*route), [] {
                                      if (auto* nav = rootNavigator())
                                        ZrSnackBar::showInfo(nav, currentL10n().text("linkWaitsForWork"));
                                    });
                                  }));
  (void)links;
}
}  // namespace

std::vector<container::Override> repositoryOverrides() {
  // In this order: speakingRepositoryProvider, listeningRepositoryProvider,
  // readingRepositoryProvider and sprachbausteineRepositoryProvider (the writing module's
  // repository is a provider of its own, not a slot), each as
  //   xRepositoryProvider.overrideWith([](container::Ref& ref) {
  //     auto* c = &ref.container();
  //     return std::make_shared<XRepositoryImpl>(
  //         ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
  //         attemptsStoreFactory<XAttemptsLocalStorage>(c),
  //         [c] { return c->read(accountRemoteSyncEnabledProvider); });
  //   })
  // A slot read without its override fails loudly.
  return {speakingRepositoryOverride(), listeningRepositoryOverride(), readingRepositoryOverride(),
          sprachbausteineRepositoryOverride()};
}

std::vector<container::Override> rootOverrides() {
  auto overrides = repositoryOverrides();
  // The practice modules' views that exam day shows its papers with.
  overrides.insert(overrides.end(),
                   {readingExamViewsOverride(), sprachbausteineExamViewsOverride(), writingExamViewsOverride()});
  // The speaking module's recognition, which the oral part of exam day asks for.
  overrides.push_back(speakingSttServiceOverride());
  overrides.push_back(practiceContextRouteSourceProvider.overrideWithValue(
      PracticeContextRouteSource{[](const container::Ref& ref) { return ref.watch(appRouterProvider); },
                                 [](container::Container& c) { invalidatePracticeContextProviders(c); }}));
  overrides.push_back(routerSessionReadersProvider.overrideWithValue(
      RouterSessionReaders{[](container::Container& c) -> async::Task<bool> {
                             auto service = c.read(authServiceProvider);
                             co_return co_await service->isLoggedIn();
                           },
                           [](container::Container& c) -> async::Task<bool> {
                             auto storage = c.read(appPurposeOnboardingLocalStorageProvider);
                             co_return co_await storage->isSeen();
                           }}));
  overrides.push_back(examsLoaderTableOverride());
  // The way out of a session leaves the signed-in pages through the root navigator.
  overrides.push_back(sessionPagesExitProvider.overrideWith([](container::Ref& ref) -> SessionPagesExit {
    auto* c = &ref.container();
    return [c](SessionEndReason reason) { return leaveSessionPages(*c, reason); };
  }));
  overrides.push_back(shellServicesProvider.overrideWith([](container::Ref& ref) {
    ShellServices shell;
    shell.userProvider = &userFromSecureStorageProvider;
    shell.logout = [](container::Container& c) -> async::Task<void> {
      co_await c.read(loginStateProvider.notifier()).logout();
    };
    auto* c = &ref.container();
    shell.wrapInTourHost = [c](router::StatefulNavigationShell& nav, Gtk::Widget& frame) -> Gtk::Widget* {
      return Gtk::make_managed<ProductTourShowcaseHost>(nav, frame, *c);
    };
    return shell;
  }));
  return overrides;
}

void registerAppFeatures(container::Container& container) {
  registerOnboardingFeature(container);
  registerAccountsFeature(container);
  registerSettingsFeature(container);
  registerListeningFeature(container);
  registerReadingFeature(container);
  registerSprachbausteineFeature(container);
  registerWritingFeature(container);
  registerSpeakingFeature(container);
  registerVocabFeature(container);
  registerHomeFeature(container);
  registerProductTourFeature(container);
  registerGrammarDailyFeature(container);
  registerSpeakingPeerFeature(container);
  registerExamDayFeature(container);
  registerExamsFeature(container);
}

container::Container* rootContainer() { return gRoot; }

void runApp(std::vector<std::string> args, GtkContainer* root, engine::PluginBus* messenger,
            std::vector<container::Override> extra) {
  // The engine binding: gtkmm's wrappers over the runner's GTK, and the plugin channels.
  Gtk::Main::init_gtkmm_internals();
  zrGuardDefunctAccessibles();
  if (messenger) channels::setDefaultPluginBus(messenger);

  auto overrides = rootOverrides();
  // Checked every 10 s whether the window is seen or not: the one timer that runs on while
  // it is minimised or covered.
  overrides.push_back(connectivityCheckerProvider.overrideWith([](container::Ref&) {
    return std::make_shared<ConnectivityChecker>(ConnectivityChecker::Options{}, gioNetworkMonitor());
  }));
  for (auto& o : extra) overrides.push_back(std::move(o));
  // Lives until the process ends; there is no orderly shutdown of the application code.
  gRoot = new container::Container(std::move(overrides));
  // The first route's guard asks the keyring whether a learner is signed in; the answer
  // is on its way while the app is built.
  appSecureStorage(gRoot->read(secureStorageProvider)).readAhead(VXSecureStorage::kAuthToken);
  registerAppFeatures(*gRoot);

  auto* app = Gtk::make_managed<ZarNApp>(*gRoot);
  gtk_container_add(root, GTK_WIDGET(app->gobj()));
  app->show_all();
  // A verification or reset link the app was launched with opens its page (after the
  // initial location: the router takes navigations in order).
  if (auto route = launchRoute(args)) gRoot->read(appRouterProvider)->go(*route);
  followLaterLinks();
  startStateProbeIfAsked();
  holdFirstFrameForFirstPage(root);
  // Every first screen shows the logo: it is read in while the loop waits on the first
  // route's answers (the keyring), not in the first frame.
  Glib::signal_idle().connect_once([] { zrPrefetchAsset(AppAssets::sorvaniLogo); }, Glib::PRIORITY_LOW);
}

}  // namespace sorvani::app
