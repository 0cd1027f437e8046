/*
 * Wires the offline submit queue to its replay through container entries. Building the flusher
 * entry reads the HTTP client and the queue from their own entries and binds both into one
 * replayer; calling the function it yields requests a replay from that replayer.
 */
#include "app/sync/offline_submit_providers.h"

#include "app/network/api_client.h"
#include "app/sync/offline_submit_queue_replay.h"

namespace sorvani::app {

const container::Provider<std::shared_ptr<OfflineSubmitQueue>> offlineSubmitQueueProvider(
    [](container::Ref&) { return std::make_shared<OfflineSubmitQueue>(); },
    container::Options{"offlineSubmitQueueProvider"});

const container::Provider<std::function<async::Task<void>()>> offlineSubmitQueueFlusherProvider(
    [](container::Ref& ref) -> std::function<async::Task<void>()> {
      auto client = ref.read(apiClientProvider);
      auto queue = ref.read(offlineSubmitQueueProvider);
      // Created outside the returned function, which captures it: a replayer made per call would
      // have its own state, and replays could overlap. A null queue is replaced by a default-built
      // one.
      auto replayer = std::make_shared<OfflineSubmitQueueReplayer>(
          [client, queue]() { return flushOfflineSubmitQueue(client, queue ? *queue : OfflineSubmitQueue()); });
      return [replayer]() { return replayer->request(); };
    },
    container::Options{"offlineSubmitQueueFlusherProvider"});

const container::Provider<bool> accountRemoteSyncEnabledProvider([](container::Ref&) { return true; },
                                                                 container::Options{
                                                                     "accountRemoteSyncEnabledProvider"});

}  // namespace sorvani::app
