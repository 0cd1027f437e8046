/*
 * Ties the account pages to the rest of the app through a set of replaceable functions for
 * language, router, page layout and snack bars. The set is built once, on first use, and the page
 * context's helpers reach it through get(). The functions look up the language and the router when
 * called, so they follow later changes. An unset function is skipped or replaced by a default.
 */
#include "app/shared/account/accounts_environment.h"

#include "app/core/localization/app_localizations.h"
#include "app/core/localization/locale_provider.h"
#include "app/core/logging/log.h"
#include "app/core/session/app_container.h"
#include "app/shared/widgets/zr_brand.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

namespace {

AccountsEnvironment makeEnvironment() {
  AccountsEnvironment env;
  env.languageCode = [] { return appContainer().read(localeProvider).languageCode; };
  env.router = []() -> router::Router* {
    // Before a root view exists this gives null, and the navigation methods below then do nothing.
    auto* view = router::RouterView::root();
    return view ? &view->router() : nullptr;
  };
  env.authLayout = [](Gtk::Widget* form) -> Gtk::Widget* { return Gtk::make_managed<ZrAuthLayout>(*form); };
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
  return env;
}

}  // namespace

const AccountsEnvironment& AccountsEnvironment::get() {
  static const AccountsEnvironment env = makeEnvironment();  // constant: nothing installs into it
  return env;
}

container::Container& AccountsEnvironment::c() const { return appContainer(); }

const AppLocalizations& AccountsEnvironment::l10n() const {
  // German is the language when no language function is set.
  return lookupAppLocalizations(languageCode ? languageCode() : "de");
}

void AccountsEnvironment::goNamed(const std::string& name) const {
  if (auto* r = router ? router() : nullptr) r->goNamed(name);
}

void AccountsEnvironment::go(const std::string& location) const {
  if (auto* r = router ? router() : nullptr) r->go(location);
}

void AccountsEnvironment::pushNamed(const std::string& name) const {
  // Router and name go in as parameters, not captures: a coroutine copies its parameters into its
  // frame, while the lambda object and its captures are gone once this statement ends.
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
// Takes the task and its label by value because the coroutine can outlive its caller. An exception
// from the task ends here as a log entry and does not reach the spawner.
async::Task<void> guarded(async::Task<void> task, std::string what) {
  try {
    co_await std::move(task);
  } catch (...) {
    log::swallowed("accounts", what);
  }
}
}  // namespace

void spawnPageTask(async::Task<void> task, const char* what) {
  async::spawn(guarded(std::move(task), what), what);
}

}  // namespace sorvani::app
