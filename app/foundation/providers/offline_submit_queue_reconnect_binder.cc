#include "app/foundation/providers/offline_submit_queue_reconnect_binder.h"

#include <memory>
#include <optional>

#include "app/sync/offline_submit_providers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

namespace {
std::optional<bool> carried(const container::AsyncValue<bool>* v) {
  if (!v) return std::nullopt;
  if (const bool* b = v->valueOrNull()) return *b;
  return std::nullopt;
}
}  // namespace

const container::Provider<bool> offlineSubmitQueueReconnectBinderProvider(
    [](container::Ref& ref) {
      auto flusher = ref.read(offlineSubmitQueueFlusherProvider);
      // Not awaited: the replay is single-flight and reports its own failures.
      auto trigger = std::make_shared<OfflineSubmitQueueReconnectTrigger>(
          [flusher] { async::spawn(flusher(), "offline submit queue replay"); });

      // Every connected event of the status stream (the first one included, so an app that
      // starts online replays once).
      auto checker = ref.read(connectivityCheckerProvider);
      auto sub = std::make_shared<async::Subscription>(checker->listen(
          [trigger](ConnectivityStatus s) { trigger->onConnectivityStatus(s == ConnectivityStatus::connected); }));
      ref.onDispose([sub] { sub->cancel(); });

      // And a change of the online flag from a known false to a known true.
      ref.listen(isOnlineProvider,
                 [trigger](const container::AsyncValue<bool>* previous, const container::AsyncValue<bool>& next) {
                   trigger->onOnlineChanged(carried(previous), carried(&next));
                 });
      return true;
    },
    container::Options{"offlineSubmitQueueReconnectBinderProvider"});

}  // namespace sorvani::app
