#pragma once
// What ending a session wipes on this device besides the tokens: every per-user local
// store. The HTTP layer runs it before it publishes the end; a test overrides it.

#include <functional>
#include <memory>

#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using SessionLocalWipe = std::function<async::Task<void>()>;

class StorageNotices;

// Default: wipeSessionLocalStores with the container's notices. An empty function wipes nothing.
extern const container::Provider<SessionLocalWipe> sessionLocalWipeProvider;

// AppSessionLocalStorage's clearAll on the process's stores; a failure is told to `notices`.
async::Task<void> wipeSessionLocalStores(std::shared_ptr<StorageNotices> notices);

}  // namespace sorvani::app
