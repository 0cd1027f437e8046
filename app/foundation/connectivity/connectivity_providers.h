#pragma once
// The app's one reachability checker and its two views: the status stream and the online
// flag.

#include <memory>

#include "app/foundation/connectivity/connectivity_checker.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// The one checker (tests override it with one over a fake monitor and a local probe).
extern const container::Provider<std::shared_ptr<ConnectivityChecker>> connectivityCheckerProvider;
// Connected/disconnected events; loading until the first check has finished.
extern const container::StreamProvider<ConnectivityStatus> connectivityStatusStreamProvider;
// true for connected, false for disconnected; loading until the first status.
extern const container::Provider<container::AsyncValue<bool>> isOnlineProvider;
// true only when the online flag holds false (not while loading or failed).
extern const container::Provider<bool> isOfflineProvider;

}  // namespace sorvani::app
