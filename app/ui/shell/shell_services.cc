/*
 * Looks up the services the root supplies and runs the sign-out on them, telling the server first
 * and leaving the session afterwards.
 */
#include "app/ui/shell/shell_services.h"

#include "app/models/logging/log.h"
#include "app/storage/session/app_container.h"
#include "app/ui/account/auth_session_navigation.h"

namespace sorvani::app {

const container::Provider<ShellServices> shellServicesProvider([](container::Ref&) { return ShellServices{}; },
                                                               container::Options{"shellServicesProvider"});

ShellServices shellServicesOf(container::Container* container) {
  return (container ? *container : appContainer()).read(shellServicesProvider);
}

async::Task<void> signOutSession(container::Container* container) {
  auto& c = container ? *container : appContainer();
  // Held in a local because the services are a temporary, while the callable must outlive the
  // suspension below.
  auto logout = shellServicesOf(&c).logout;
  if (logout) {
    try {
      co_await logout(c);
    } catch (...) {
      log::swallowed("sign-out", "telling the server of the sign-out");
    }
  }
  // Reached after a failed logout too, since the catch above swallows it.
  co_await AuthSessionNavigation::goToLogin(c, SessionEndReason::signedOut);
}

}  // namespace sorvani::app
