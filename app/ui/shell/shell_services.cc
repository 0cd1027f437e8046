#include "app/ui/shell/shell_services.h"

#include "app/models/logging/log.h"
#include "app/storage/session/app_container.h"
#include "app/storage/session/session_events.h"

namespace sorvani::app {

const container::Provider<ShellServices> shellServicesProvider([](container::Ref&) { return ShellServices{}; },
                                                               container::Options{"shellServicesProvider"});

ShellServices shellServicesOf(container::Container* container) {
  return (container ? *container : appContainer()).read(shellServicesProvider);
}

async::Task<void> signOutSession(container::Container* container) {
  auto logout = shellServicesOf(container).logout;
  if (logout && container) {
    try {
      co_await logout(*container);
    } catch (...) {
      log::swallowed("sign-out", "signing out");
    }
  }
  // Published even when the caller is gone by now.
  (container ? *container : appContainer()).read(sessionEventsProvider)->ended(SessionEndReason::signedOut);
}

}  // namespace sorvani::app
