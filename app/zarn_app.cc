#include "app/zarn_app.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/session_events.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/ui/router/app_router.h"
#include "app/foundation/theme/system_brightness.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/ui/account/auth_providers.h"
#include "app/ui/account/auth_session_navigation.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/exams/domain/exams_service.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/writing/writing_feature.h"
#include "app/foundation/providers/home_providers.h"
#include "app/foundation/providers/offline_submit_queue_reconnect_binder.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/widgets/app_page_frame.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_snack_bar_card.h"
#include "sorvani/async/completer.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

void invalidateSessionScopedProviders(container::Container& c) {
  // The previous learner's corrections and their polling go first: nothing of theirs may
  // land in the next learner's history.
  if (c.exists(writingCorrectionCoordinatorProvider)) c.read(writingCorrectionCoordinatorProvider)->clearSessionState();
  c.invalidate(writingCorrectionHandledAttemptIdProvider);
  c.invalidate(userFromSecureStorageProvider);
  c.invalidate(homeDataProvider);
  examsSessionChanged(c);
  invalidateListeningSessionProviders(c);
  c.invalidate(readingExercisePayloadProvider);
  c.invalidate(readingExerciseTypesProvider);
  c.invalidate(readingAttemptsProvider);
  c.invalidate(sprachbausteineExercisePayloadProvider);
  c.invalidate(sprachbausteineExerciseTypesProvider);
  c.invalidate(sprachbausteineAttemptsProvider);
  c.invalidate(writingExerciseTypesProvider);
  c.invalidate(writingExercisePayloadProvider);
  c.invalidate(writingAttemptsProvider);
  invalidateSpeakingSessionProviders(c);
}

void invalidatePracticeContextProviders(container::Container& c) {
  // Each place keeps its own copy of the histories, and the part lists show their progress.
  c.invalidate(examsCatalogProvider);
  c.invalidate(listeningAttemptsProvider);
  c.invalidate(listeningExerciseTypesProvider);
  c.invalidate(readingAttemptsProvider);
  c.invalidate(readingExerciseTypesProvider);
  c.invalidate(sprachbausteineAttemptsProvider);
  c.invalidate(sprachbausteineExerciseTypesProvider);
  c.invalidate(writingAttemptsProvider);
  c.invalidate(writingExerciseTypesProvider);
  c.invalidate(speakingAttemptsProvider);
  c.invalidate(speakingExerciseTypesProvider);
}

void resetEndedSession(container::Container& c) {
  // A notice that waits for a tap opens the ended session's result (a correction, an
  // evaluation): it goes with the session.
  if (auto* card = ZrSnackBar::current(); card && card->props().persistent) ZrSnackBar::dismissCurrent();
  // The sign-in forms open empty.
  c.invalidate(loginStateProvider);
  c.invalidate(forgotPasswordStateProvider);
  c.invalidate(resetPasswordStateProvider);
  invalidateSessionScopedProviders(c);
}

void onSessionEstablished(container::Container& c) { invalidateSessionScopedProviders(c); }

namespace {

Gtk::Widget* defaultNavigator(container::Container& c, container::Watcher& w, std::vector<async::Subscription>& subs) {
  auto router = w.watch(appRouterProvider);
  auto* view = Gtk::make_managed<router::RouterView>(*router);
  // Alt+Left and the Back key go back wherever the focus is.
  zrOnCommand(*view, ZrCommand::back, [view] { view->router().handleBack(); });
  subs.push_back(router->addObserver(c.read(analyticsRouteObserverProvider)->observer()));
  // Every shown page speaks the new language at once; the navigation stacks stay.
  subs.push_back(AppScope::instance().onLanguageChanged(
      [view] { view->rebuildPagesSoon([](Gtk::Widget& page) { return followsLanguageItself(page); }); }));
  router->start();
  return view;
}

router::Router* shownRouter() { return router::RouterView::root() ? &router::RouterView::root()->router() : nullptr; }

// Completes `settled` once the shown router has reached its destination and its view shows it:
// the router moves on its own turns of the loop, and its view replaces the pages on a high idle
// after each change. Looked at on a low idle, after the view's; again a little later while a
// navigation is under way (a guard that waits on the keyring).
void completeWhenSettled(std::shared_ptr<async::Completer<void>> settled) {
  auto* r = shownRouter();
  if (r && r->navigating()) {
    Glib::signal_timeout().connect_once(
        [settled] {
          Glib::signal_idle().connect_once([settled] { completeWhenSettled(settled); }, Glib::PRIORITY_LOW);
        },
        50);
    return;
  }
  settled->complete();
}

// The router of the shown RouterView, with the info snack bar in the current language.
AuthRootNavigator rootNavigator(container::Container& c) {
  return {[] { return shownRouter() != nullptr; },
          [](const std::string& location) {
            if (auto* r = shownRouter()) r->go(location);
          },
          [] {
            if (auto* view = router::RouterView::root()) view->dropPages();
          },
          [&c](const std::string& key) {
            ZrSnackBar::showInfo(nullptr, lookupAppLocalizations(c.read(localeProvider).languageCode).text(key));
          },
          []() -> async::Task<void> {
            auto settled = std::make_shared<async::Completer<void>>();
            Glib::signal_idle().connect_once([settled] { completeWhenSettled(settled); }, Glib::PRIORITY_LOW);
            co_await settled->wait();
          }};
}

}  // namespace

async::Task<void> leaveSessionPages(container::Container& c, SessionEndReason reason) {
  co_await AuthSessionNavigation::leaveSignedInPages(rootNavigator(c), reason);
}

ZarNApp::ZarNApp(container::Container& container, NavigatorBuilder navigator)
    : container_(container),
      binding_(container),
      buildNavigator_(std::move(navigator)),
      watcher_(container, [this] { scheduleRebuild(); }) {
  set_name("zarn-app");
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { applyTitle(); });
  AppScope::instance().setRootWidget(this);
  // The session hooks of the root, subscribed once. An end is published once the way out has
  // left the signed-in pages: nothing is left to reload what is reset here.
  sessionSubs_.push_back(
      AuthSessionNavigation::registerOnSessionEnded(container_, [this] { resetEndedSession(container_); }));
  sessionSubs_.push_back(
      AuthSessionNavigation::registerOnSessionEstablished(container_, [this] { onSessionEstablished(container_); }));
  rebuild();
}

ZarNApp::~ZarNApp() {
  idle_.disconnect();
  sessionSubs_.clear();
  watcher_.clear();
  if (AppScope::instance().rootWidget() == this) AppScope::instance().setRootWidget(nullptr);
}

void ZarNApp::scheduleRebuild() {
  if (idle_.connected()) return;
  idle_ = Glib::signal_idle().connect([this] {
    rebuild();
    return false;
  });
}

void ZarNApp::watchBinders(container::Watcher& w) {
  // The root's own binders, in this order. A module starts its own binders from its register
  // function (the vocabulary's reconnection upload, the listening tour's mode sync, the peer
  // room's links); the writing module starts the correction socket when its pages need it.
  if (!buildNavigator_) w.watch(practiceContextRouteBinderProvider);
  w.watch(analyticsBackendInitializedProvider);
  w.watch(analyticsAttributionBootstrapProvider);
  w.watch(offlineSubmitQueueReconnectBinderProvider);
}

void ZarNApp::rebuild() {
  ++builds_;
  idle_.disconnect();
  watcher_.beginBuild();
  try {
    // 1. Background binders: watching keeps them alive and starts each once.
    watchBinders(watcher_);

    // 2. The navigator, built once per router: a rebuild keeps every navigation stack.
    Gtk::Widget* nav = nullptr;
    const void* key = nullptr;
    if (buildNavigator_) {
      key = &buildNavigator_;
      if (navigatorKey_ != key) nav = buildNavigator_(container_, watcher_);
    } else {
      auto router = watcher_.watch(appRouterProvider);
      key = router.get();
      if (navigatorKey_ != key) {
        routerSubs_.clear();
        nav = defaultNavigator(container_, watcher_, routerSubs_);
      }
    }
    if (nav) {
      if (framed_) remove();
      navigator_ = nav;
      navigatorKey_ = key;
      framed_ = frame(nav);
      add(*framed_);
      framed_->show_all();
    }

    // 3. Theme mode and language.
    mode_ = watcher_.watch(themeModeProvider);
    auto platform = watcher_.watch(platformBrightnessProvider);
    dark_ = mode_ == ThemeMode::dark || (mode_ == ThemeMode::system && platform == Brightness::dark);
    AppThemeController::instance().apply(dark_ ? AppTheme::dark() : AppTheme::light(), /*animate=*/builds_ > 1);
    watcher_.watch(localeProvider);  // the language lives there; the scope tells the widgets
    AppScope::instance().languageMayHaveChanged();
  } catch (...) {
    watcher_.endBuild();
    throw;
  }
  watcher_.endBuild();

  applyTitle();
}

void ZarNApp::applyTitle() {
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()); top && top->get_title().empty()) {
    top->set_title(kTitle);
  }
}

Gtk::Widget* ZarNApp::frame(Gtk::Widget* navigator) {
  // Connectivity scope around every page and the analytics consent banner above it.
  return buildAppPageFrame(*navigator, &container_);
}

}  // namespace sorvani::app
