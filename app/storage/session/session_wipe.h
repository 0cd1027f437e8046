#pragma once
// What ending a session wipes on this device besides the tokens: every per-user local
// store. The HTTP layer runs it before it publishes the end; a test overrides it.

#include <functional>

#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using SessionLocalWipe = std::function<async::Task<void>()>;

// Default: AppSessionLocalStorage's clearAll. An empty function wipes nothing.
extern const container::Provider<SessionLocalWipe> sessionLocalWipeProvider;

}  // namespace sorvani::app
