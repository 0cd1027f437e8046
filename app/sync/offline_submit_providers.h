#pragma once
// The container entries of the offline submit queue and its replay.

#include <functional>
#include <memory>

#include "app/storage/offline_submit_queue.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// The one queue of the application, over the process-wide preference store.
extern const container::Provider<std::shared_ptr<OfflineSubmitQueue>> offlineSubmitQueueProvider;

// Runs the replay with the shared HTTP client and the queue above; replays never overlap
// and concurrent callers share one (see OfflineSubmitQueueReplayer).
extern const container::Provider<std::function<async::Task<void>()>> offlineSubmitQueueFlusherProvider;

// The module repositories synchronise a part's history with the server while this holds.
extern const container::Provider<bool> accountRemoteSyncEnabledProvider;

}  // namespace sorvani::app
