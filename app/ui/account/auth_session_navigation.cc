#include "app/ui/account/auth_session_navigation.h"

#include "app/storage/session/app_container.h"

namespace sorvani::app {

async::Task<void> AuthSessionNavigation::leaveSignedInPages(AuthRootNavigator navigator, SessionEndReason reason) {
  if (!navigator.isMounted || !navigator.go || !navigator.isMounted()) co_return;
  // Pages that outlive the navigation's commit would act on it (a push that completes, a
  // change of practice context) and load their data again.
  if (navigator.tearDown) navigator.tearDown();
  if (reason == SessionEndReason::revoked && navigator.showInfoText) navigator.showInfoText(kRevokedNoticeKey);
  navigator.go("/");
  if (navigator.settled) co_await navigator.settled();
}

async::Task<void> AuthSessionNavigation::goPostAuthDestination(AuthScreenContextPtr context, std::string userId) {
  notifySessionEstablished(std::move(userId));
  if (context && context->mounted()) context->goNamed("home");
  co_return;
}

void AuthSessionNavigation::notifySessionEstablished(std::string userId) {
  appContainer().read(sessionEventsProvider)->established(std::move(userId));
}

}  // namespace sorvani::app
