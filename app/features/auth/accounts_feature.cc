#include "app/features/auth/accounts_feature.h"

#include "app/core/localization/app_localizations.h"
#include "app/core/localization/locale_provider.h"
#include "app/core/network/auth_token_store.h"
#include "app/core/router/page_registry.h"
#include "app/core/shell/zr_app_shell.h"
#include "app/core/storage/app_session_local_storage.h"
#include "app/core/analytics/analytics_providers.h"
#include "app/core/analytics/analytics_service.h"
#include "app/features/auth/presentation/accounts_hooks.h"
#include "app/shared/widgets/zr_brand.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "app/core/router/zr_router_guards.h"
#include "app/features/auth/domain/auth_providers.h"
#include "app/features/auth/presentation/accounts_environment.h"
#include "app/features/auth/presentation/accounts_styles.h"
#include "app/features/auth/presentation/auth_session_navigation.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/auth/presentation/pages/forgot_password_page.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/pages/register_page.h"
#include "app/features/auth/presentation/pages/verify_email_page.h"
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"
#include "app/features/onboarding/presentation/app_purpose_onboarding_page.h"
#include "app/features/onboarding/presentation/onboarding_page.h"
#include "app/features/settings/presentation/account_subpages.h"
#include "app/features/settings/presentation/reglages_page.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

namespace {

router::Router* rootRouter() {
  auto* view = router::RouterView::root();
  return view ? &view->router() : nullptr;
}

template <class P>
void addPage(const char* name) {
  PageRegistry::instance().add(name, PageRegistration{[](const PageArgs&) -> Gtk::Widget* {
                                                         ensureAccountsStyles();
                                                         return Gtk::manage(new P());
                                                       },
                                                       {},
                                                       {}});
}

}  // namespace

void resetSignedOutForms(container::Container& c) {
  c.invalidate(loginStateProvider);
  c.invalidate(forgotPasswordStateProvider);
  c.invalidate(resetPasswordStateProvider);
}

void registerAccountsFeature(container::Container& container) {
  auto& env = AccountsEnvironment::get();
  env.container = &container;
  env.languageCode = [] {
    auto* c = AccountsEnvironment::get().container;
    return c ? c->read(localeProvider).languageCode : std::string("de");
  };
  env.router = rootRouter;
  env.authLayout = [](Gtk::Widget* form) -> Gtk::Widget* { return Gtk::manage(new ZrAuthLayout(*form)); };
  env.snack = [](AccountsSnackKind kind, const std::string& text) {
    switch (kind) {
      case AccountsSnackKind::success:
        ZrSnackBar::showSuccess(nullptr, text);
        break;
      case AccountsSnackKind::error:
        ZrSnackBar::showError(nullptr, text);
        break;
      case AccountsSnackKind::info:
        ZrSnackBar::showInfo(nullptr, text);
        break;
    }
  };
  // The session analytics of a sign-in; the guided tour adds itself when it is there.
  if (!AccountsHooks::onSignedIn) {
    AccountsHooks::onSignedIn = [] {
      auto* c = AccountsEnvironment::get().container;
      if (!c) return;
      auto analytics = c->read(analyticsServiceProvider);
      async::spawn([](std::shared_ptr<AnalyticsService> a) -> async::Task<void> { co_await a->logSessionStart(); }(analytics),
                   "session analytics");
    };
  }

  // The HTTP layer ends sessions through these.
  auto api = apiSessionHooks();
  if (!api.appSessionLocalStorageClearAll) {
    api.appSessionLocalStorageClearAll = []() -> async::Task<void> { co_await AppSessionLocalStorage::instance().clearAll(); };
  }
  api.authSessionNavigationGoToLogin = [] { AuthSessionNavigation::goToLogin(); };
  api.authSessionNavigationHandleSessionRevoked = [] { AuthSessionNavigation::handleSessionRevoked(); };
  installApiSessionHooks(std::move(api));

  // The shell's sidebar shows the learner and signs out through the sign-in state holder.
  auto shell = ZrAppShell::hooks();
  shell.userProvider = &userFromSecureStorageProvider;
  shell.logout = [](container::Container& c) -> async::Task<void> {
    co_await c.read(loginStateProvider.notifier()).logout();
  };
  shell.goToLogin = [] { AuthSessionNavigation::goToLogin(); };
  ZrAppShell::installHooks(std::move(shell));

  AuthSessionNavigation::setRootNavigator(
      {[] { return rootRouter() != nullptr; }, [](const std::string& location) {
         if (auto* r = rootRouter()) r->go(location);
       },
       [](const std::string& key) {
         auto& e = AccountsEnvironment::get();
         if (e.snack) e.snack(AccountsSnackKind::info, e.l10n().text(key));
       }});
  // Until the root installs its own hooks.
  AuthSessionNavigation::registerOnSessionEnded([&container] {
    resetSignedOutForms(container);
    container.invalidate(userFromSecureStorageProvider);
  });
  AuthSessionNavigation::registerOnSessionEstablished(
      [&container] { container.invalidate(userFromSecureStorageProvider); });

  ZrRouterGuards::installSessionReaders(
      {[](container::Container& c) -> async::Task<bool> {
         auto service = c.read(authServiceProvider);
         co_return co_await service->isLoggedIn();
       },
       [](container::Container& c) -> async::Task<bool> {
         auto storage = c.read(appPurposeOnboardingLocalStorageProvider);
         co_return co_await storage->isSeen();
       }});

  addPage<OnboardingPage>("onboarding");
  addPage<AppPurposeOnboardingPage>("appPurposeOnboarding");
  addPage<LoginPage>("login");
  addPage<ForgotPasswordPage>("forgotPassword");
  addPage<ResetPasswordPage>("resetPassword");
  addPage<RegisterPage>("register");
  PageRegistry::instance().add("verifyEmail", PageRegistration{[](const PageArgs& args) -> Gtk::Widget* {
                                                                 ensureAccountsStyles();
                                                                 return Gtk::manage(
                                                                     new VerifyEmailPage(args.optional("token")));
                                                               },
                                                               {},
                                                               {}});
  addPage<ReglagesPage>("reglages");
  addPage<ProfileEditPage>("settingsProfile");
  addPage<ChangePasswordPage>("settingsChangePassword");
}

}  // namespace sorvani::app
