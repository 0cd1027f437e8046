/*
 * Chains four providers: the checker, its status stream, the online value and a plain offline
 * flag, each of the last three watching the one before. Creating the checker starts no probe; that
 * happens when the stream is listened to. Ending that subscription removes the listener again.
 */
#include "app/foundation/connectivity/connectivity_providers.h"

namespace sorvani::app {

const container::Provider<std::shared_ptr<ConnectivityChecker>> connectivityCheckerProvider(
    [](container::Ref&) {
      return std::make_shared<ConnectivityChecker>(ConnectivityChecker::Options{}, gioNetworkMonitor());
    },
    container::Options{"connectivityCheckerProvider"});

const container::StreamProvider<ConnectivityStatus> connectivityStatusStreamProvider(
    [](container::Ref& ref) {
      auto checker = ref.watch(connectivityCheckerProvider);
      return container::Stream<ConnectivityStatus>([checker](container::Stream<ConnectivityStatus>::OnData onData,
                                                             container::Stream<ConnectivityStatus>::OnError) {
        // The error callback stays unused because the checker reports a failed probe as
        // disconnected.
        return checker->listen([onData = std::move(onData)](ConnectivityStatus s) { onData(s); });
      });
    },
    container::Options{"connectivityStatusStreamProvider"});

const container::Provider<container::AsyncValue<bool>> isOnlineProvider(
    [](container::Ref& ref) {
      const auto& status = ref.watch(connectivityStatusStreamProvider);
      // The order matters: a settled error wins, then any value held, even during a reload, and
      // only a status with neither counts as loading.
      if (status.hasError() && !status.isLoading()) return container::AsyncValue<bool>::error(status.error());
      if (const auto* s = status.valueOrNull())
        return container::AsyncValue<bool>::data(*s == ConnectivityStatus::connected);
      return container::AsyncValue<bool>::loading();
    },
    container::Options{"isOnlineProvider"});

const container::Provider<bool> isOfflineProvider(
    [](container::Ref& ref) {
      const auto& online = ref.watch(isOnlineProvider);
      return !online.isLoading() && !online.hasError() && online.hasValue() && !*online.valueOrNull();
    },
    container::Options{"isOfflineProvider"});

}  // namespace sorvani::app
