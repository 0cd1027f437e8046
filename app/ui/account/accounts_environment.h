#pragma once
// How the account pages (sign-in, settings, onboarding) reach the app around them: the
// app's container, the current language, the snack bars and the root router.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/ui/account/auth_screen_context.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::router {
class Router;
}

namespace sorvani::app {

enum class AccountsSnackKind { success, error, info };

// A thin adapter for the account pages: every entry reads the running app (appContainer(),
// the root RouterView); nothing is installed or kept.
struct AccountsEnvironment {
  AccountsEnvironment() = delete;
  static container::Container& c();   // appContainer()
  static std::string languageCode();  // of the app container's localeProvider
  static const AppLocalizations& l10n();
  static void snack(AccountsSnackKind kind, const std::string& text);
  static router::Router* router();  // the root RouterView's, null without one
  // Wraps a signed-out form in the sign-in layout (brand panel or block).
  static Gtk::Widget* authLayout(Gtk::Widget* form);
  static void goNamed(const std::string& name);
  static void go(const std::string& location);
  static void pushNamed(const std::string& name);
};

// The AuthScreenContext of a page: mounted while the page's liveness lives.
class PageScreenContext : public AuthScreenContext {
 public:
  explicit PageScreenContext(async::LivenessToken alive) : alive_(std::move(alive)) {}
  bool mounted() const override { return alive_.alive(); }
  const AppLocalizations& l10n() const override;
  void showError(const std::string& text) override;
  void showSuccess(const std::string& text) override;
  void showInfo(const std::string& text) override;
  void goNamed(const std::string& routeName) override;

 private:
  async::LivenessToken alive_;
};

// Runs a page's coroutine detached; a failure the page does nothing with is logged.
void spawnPageTask(async::Task<void> task, const char* what);

}  // namespace sorvani::app
