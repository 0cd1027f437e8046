/*
 * Gives the account screens one shared environment for the container, the texts, the router and
 * the snack bars. The screen context forwards its calls to that single object. The container has
 * to be registered first, while the router, language and snack bar callbacks may stay unset: texts
 * then come in German, and navigation and notices do nothing. Page coroutines that nobody awaits
 * start through spawnPageTask, which logs their failure.
 */
#include "app/features/auth/presentation/accounts_environment.h"

#include <iostream>

#include "app/core/localization/app_localizations.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

AccountsEnvironment& AccountsEnvironment::get() {
  static AccountsEnvironment env;
  return env;
}

container::Container& AccountsEnvironment::c() const {
  if (!container) throw std::logic_error("accounts feature used before registerAccountsFeature");
  return *container;
}

const AppLocalizations& AccountsEnvironment::l10n() const {
  // The callback is asked on each call, so a change of language shows at the next lookup.
  return lookupAppLocalizations(languageCode ? languageCode() : "de");
}

void AccountsEnvironment::goNamed(const std::string& name) const {
  // Two cases end quietly here: no router callback is installed, or the callback returns null.
  if (auto* r = router ? router() : nullptr) r->goNamed(name);
}

void AccountsEnvironment::go(const std::string& location) const {
  if (auto* r = router ? router() : nullptr) r->go(location);
}

void AccountsEnvironment::pushNamed(const std::string& name) const {
  // The router and the name go in as parameters, because a coroutine copies its parameters into
  // its own frame. Captures would sit in the temporary lambda, which is gone once this statement
  // ends.
  if (auto* r = router ? router() : nullptr) async::spawn([](router::Router* r, std::string n) -> async::Task<void> {
      co_await r->pushNamed(n);
    }(r, name), "push");
}

const AppLocalizations& PageScreenContext::l10n() const { return AccountsEnvironment::get().l10n(); }

void PageScreenContext::showError(const std::string& text) {
  if (auto& s = AccountsEnvironment::get().snack) s(AccountsSnackKind::error, text);
}
void PageScreenContext::showSuccess(const std::string& text) {
  if (auto& s = AccountsEnvironment::get().snack) s(AccountsSnackKind::success, text);
}
void PageScreenContext::showInfo(const std::string& text) {
  if (auto& s = AccountsEnvironment::get().snack) s(AccountsSnackKind::info, text);
}
void PageScreenContext::goNamed(const std::string& routeName) {
  AccountsEnvironment::get().goNamed(routeName);
}

namespace {
// Both parameters are taken by value, so the task and its label live in this frame until the task
// has finished.
async::Task<void> guarded(async::Task<void> task, std::string what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    std::cerr << what << " failed: " << e.what() << "\n";
  } catch (...) {
    std::cerr << what << " failed\n";
  }
}
}  // namespace

void spawnPageTask(async::Task<void> task, const char* what) {
  async::spawn(guarded(std::move(task), what), what);
}

}  // namespace sorvani::app
