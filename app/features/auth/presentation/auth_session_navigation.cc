/*
 * Moves between the signed-out and signed-in parts of the app and runs the hooks for it. The hooks
 * and the root navigator share one static store, and installing a new one replaces the old. Hooks
 * run even when no navigator is mounted.
 */
#include "app/features/auth/presentation/auth_session_navigation.h"

namespace sorvani::app {

namespace {

struct Slots {
  AuthSessionNavigation::Hook ended;
  AuthSessionNavigation::Hook established;
  AuthRootNavigator root;
};

Slots& slots() {
  static Slots s;
  return s;
}

// Also checks that go is set, so callers may use it after a true result; showInfoText needs its
// own check.
bool rootMounted() {
  auto& r = slots().root;
  return r.isMounted && r.go && r.isMounted();
}

void runHook(const AuthSessionNavigation::Hook& hook) {
  if (!hook) return;
  auto copy = hook;  // the hook may install a new one while it runs
  copy();
}

}  // namespace

void AuthSessionNavigation::registerOnSessionEnded(Hook hook) { slots().ended = std::move(hook); }

void AuthSessionNavigation::registerOnSessionEstablished(Hook hook) {
  slots().established = std::move(hook);
}

void AuthSessionNavigation::setRootNavigator(AuthRootNavigator navigator) {
  slots().root = std::move(navigator);
}

void AuthSessionNavigation::goToLogin() {
  if (rootMounted()) slots().root.go("/");
  runHook(slots().ended);
}

void AuthSessionNavigation::handleSessionRevoked() {
  if (rootMounted()) {
    if (slots().root.showInfoText) slots().root.showInfoText(kRevokedNoticeKey);
    slots().root.go("/");
  }
  runHook(slots().ended);
}

async::Task<void> AuthSessionNavigation::goPostAuthDestination(AuthScreenContextPtr context) {
  // The hook comes first, so its work is done before "home" opens, and it runs even if the screen
  // has gone.
  notifySessionEstablished();
  if (context && context->mounted()) context->goNamed("home");
  co_return;
}

void AuthSessionNavigation::notifySessionEstablished() { runHook(slots().established); }

}  // namespace sorvani::app
