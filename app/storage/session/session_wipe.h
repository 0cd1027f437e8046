#pragma once
// What ending a session wipes on this device besides the tokens: every per-user local
// store. The way out of a session (session_exit.h) runs it, and signing in runs it before
// another learner's session begins; a test overrides it.
//
// Each module adds the share of its own stores when it registers:
//
//   addSessionWipeShare(container, vocabSessionWipeShare());

#include <functional>
#include <memory>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using SessionLocalWipe = std::function<async::Task<void>(SessionWipeScope)>;

// The modules' shares of the wipe, in the order they were added.
using SessionWipeShares = std::vector<SessionWipeShare>;
extern const container::Provider<std::shared_ptr<SessionWipeShares>> sessionWipeSharesProvider;

void addSessionWipeShare(container::Container& container, SessionWipeShare share);

// Default: AppSessionLocalStorage's clearAll over the app's stores and the shares added so
// far; a failure is told to the container's storage notices. An empty function wipes nothing.
extern const container::Provider<SessionLocalWipe> sessionLocalWipeProvider;

}  // namespace sorvani::app
