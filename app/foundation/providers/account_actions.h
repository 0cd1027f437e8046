#pragma once
// What the account screens start in other modules without depending on them: the session
// analytics and the guided tour after a sign-in, and the tour replay of the settings.

#include <functional>

#include "sorvani/container/container.h"

namespace sorvani::app {

struct AccountActions {
  // After a sign-in from a form or a verification link; starts its work, does not wait.
  std::function<void(container::Container&)> signedIn;
  // The settings' tour tile: restart the tour from its first step.
  std::function<void(container::Container&)> tourReplay;
};

// Default: signedIn logs the session start and starts the tour unless it was seen;
// tourReplay restarts it.
extern const container::Provider<AccountActions> accountActionsProvider;

void runSignedInActions(container::Container& container);
void runTourReplay(container::Container& container);

}  // namespace sorvani::app
