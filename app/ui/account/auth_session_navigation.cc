#include "app/ui/account/auth_session_navigation.h"

#include "app/storage/session/app_container.h"

namespace sorvani::app {

namespace {

SessionEvents& appSessionEvents() { return *appContainer().read(sessionEventsProvider); }

}  // namespace

async::Subscription AuthSessionNavigation::followSessionEnds(container::Container& container,
                                                             AuthRootNavigator navigator) {
  return container.read(sessionEventsProvider)->subscribe([navigator = std::move(navigator)](const SessionEvent& e) {
    if (e.kind != SessionEventKind::ended) return;
    if (!navigator.isMounted || !navigator.go || !navigator.isMounted()) return;
    if (e.reason == SessionEndReason::revoked && navigator.showInfoText) navigator.showInfoText(kRevokedNoticeKey);
    navigator.go("/");
  });
}

void AuthSessionNavigation::goToLogin() { appSessionEvents().ended(SessionEndReason::signedOut); }

void AuthSessionNavigation::handleSessionRevoked() { appSessionEvents().ended(SessionEndReason::revoked); }

async::Task<void> AuthSessionNavigation::goPostAuthDestination(AuthScreenContextPtr context, std::string userId) {
  notifySessionEstablished(std::move(userId));
  if (context && context->mounted()) context->goNamed("home");
  co_return;
}

void AuthSessionNavigation::notifySessionEstablished(std::string userId) {
  appSessionEvents().established(std::move(userId));
}

}  // namespace sorvani::app
