/*
 * Connects the account pages to the running app. The static calls look up the container, language
 * or root router each time they are used, so no result is cached here. PageScreenContext forwards
 * its messages and navigation to those calls, which lets state holders work through the abstract
 * screen context. Page coroutines start through spawnPageTask(), which wraps them so that a
 * failure ends in the log.
 */
#include "app/ui/account/accounts_environment.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale_provider.h"
#include "app/models/logging/log.h"
#include "app/storage/session/app_container.h"
#include "app/ui/widgets/zr_auth_layout.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "sorvani/router/router.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

container::Container& AccountsEnvironment::c() { return appContainer(); }

std::string AccountsEnvironment::languageCode() { return appContainer().read(localeProvider).languageCode; }

// Looks the language up on each call, so text fetched after a language change comes from the new
// one.
const AppLocalizations& AccountsEnvironment::l10n() { return lookupAppLocalizations(languageCode()); }

router::Router* AccountsEnvironment::router() {
  // Without a root view the result is null, and go(), goNamed() and pushNamed() then do nothing.
  auto* view = router::RouterView::root();
  return view ? &view->router() : nullptr;
}

Gtk::Widget* AccountsEnvironment::authLayout(Gtk::Widget* form) { return Gtk::make_managed<ZrAuthLayout>(*form); }

void AccountsEnvironment::snack(AccountsSnackKind kind, const std::string& text) {
  switch (kind) {
    case AccountsSnackKind::success: ZrSnackBar::showSuccess(nullptr, text); break;
    case AccountsSnackKind::error: ZrSnackBar::showError(nullptr, text); break;
    case AccountsSnackKind::info: ZrSnackBar::showInfo(nullptr, text); break;
  }
}

void AccountsEnvironment::goNamed(const std::string& name) {
  if (auto* r = router()) r->goNamed(name);
}

void AccountsEnvironment::go(const std::string& location) {
  if (auto* r = router()) r->go(location);
}

void AccountsEnvironment::pushNamed(const std::string& name) {
  // The router and name are passed as arguments, not captured: a coroutine copies its parameters
  // into its frame, while captures would die with the temporary lambda at the end of this
  // statement. The name must outlive the caller's reference.
  if (auto* r = router())
    async::spawn([](router::Router* r, std::string n) -> async::Task<void> { co_await r->pushNamed(n); }(r, name),
                 "push");
}

const AppLocalizations& PageScreenContext::l10n() const { return AccountsEnvironment::l10n(); }

void PageScreenContext::showError(const std::string& text) {
  AccountsEnvironment::snack(AccountsSnackKind::error, text);
}
void PageScreenContext::showSuccess(const std::string& text) {
  AccountsEnvironment::snack(AccountsSnackKind::success, text);
}
void PageScreenContext::showInfo(const std::string& text) { AccountsEnvironment::snack(AccountsSnackKind::info, text); }
void PageScreenContext::goNamed(const std::string& routeName) { AccountsEnvironment::goNamed(routeName); }

namespace {
// Takes both arguments by value so that the frame owns the task and its label until the task ends,
// however long it is suspended.
async::Task<void> guarded(async::Task<void> task, std::string what) {
  try {
    co_await std::move(task);
  } catch (...) {
    log::swallowed("accounts", what);
  }
}
}  // namespace

// `what` becomes a std::string for guarded(), so the label used in the log is a copy and not the
// caller's pointer.
void spawnPageTask(async::Task<void> task, const char* what) { async::spawn(guarded(std::move(task), what), what); }

}  // namespace sorvani::app
