/*
 * Connects the start and end of a session with the pages on show. Ends are handed to endSession,
 * while a start is published on the session event stream, to which the root's hooks subscribe.
 * Leaving the signed-in pages is a fixed sequence of teardown, notice, navigation and waiting.
 */
#include "app/ui/account/auth_session_navigation.h"

#include "app/storage/session/app_container.h"
#include "app/storage/session/session_exit.h"

namespace sorvani::app {

async::Task<void> AuthSessionNavigation::goToLogin(container::Container& container, SessionEndReason reason) {
  co_await endSession(container, reason);
}

async::Task<void> AuthSessionNavigation::handleSessionRevoked(container::Container& container) {
  co_await endSession(container, SessionEndReason::revoked);
}

namespace {
// Runs `hook` on each end (`onEnd`) or each start of a session.
async::Subscription onEvent(container::Container& container, bool onEnd, std::function<void()> hook) {
  const auto kind = onEnd ? SessionEventKind::ended : SessionEventKind::established;
  // One stream carries both kinds of event, so the handler filters by the kind it captured. An
  // empty hook is skipped, as calling an empty std::function would throw.
  return container.read(sessionEventsProvider)->subscribe([kind, hook = std::move(hook)](const SessionEvent& e) {
    if (e.kind == kind && hook) hook();
  });
}
}  // namespace

async::Subscription AuthSessionNavigation::registerOnSessionEnded(container::Container& container,
                                                                  std::function<void()> hook) {
  return onEvent(container, true, std::move(hook));
}

async::Subscription AuthSessionNavigation::registerOnSessionEstablished(container::Container& container,
                                                                        std::function<void()> hook) {
  return onEvent(container, false, std::move(hook));
}

async::Task<void> AuthSessionNavigation::leaveSignedInPages(AuthRootNavigator navigator, SessionEndReason reason) {
  // The two function objects are tested before isMounted is called, so a default-constructed
  // navigator simply ends the step. The remaining callbacks are optional and are tested one by one
  // below.
  if (!navigator.isMounted || !navigator.go || !navigator.isMounted()) co_return;
  // Pages that outlive the navigation's commit would act on it (a push that completes, a
  // change of practice context) and load their data again.
  if (navigator.tearDown) navigator.tearDown();
  if (reason == SessionEndReason::revoked && navigator.showInfoText) navigator.showInfoText(kRevokedNoticeKey);
  navigator.go("/");
  // Waiting here keeps the caller from going on while the old pages may still be in place.
  if (navigator.settled) co_await navigator.settled();
}

// The event goes out before the screen is checked, so the session start is announced even if the
// learner has already left that screen; only the move to "home" depends on it.
async::Task<void> AuthSessionNavigation::goPostAuthDestination(AuthScreenContextPtr context, std::string userId) {
  notifySessionEstablished(std::move(userId));
  if (context && context->mounted()) context->goNamed("home");
  co_return;
}

void AuthSessionNavigation::notifySessionEstablished(std::string userId) {
  appContainer().read(sessionEventsProvider)->established(std::move(userId));
}

}  // namespace sorvani::app
