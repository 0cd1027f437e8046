#pragma once
// Replays the offline submit queue whenever the device is back online. The root
// application keeps it alive from start-up.

#include "sorvani/container/container.h"

namespace sorvani::app {

// Holds no value of interest; while alive it starts the flusher on every reconnection.
extern const container::Provider<bool> offlineSubmitQueueReconnectBinderProvider;

}  // namespace sorvani::app
