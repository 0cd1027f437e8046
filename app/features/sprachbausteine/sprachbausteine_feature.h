#pragma once
// Start-up wiring of the Sprachbausteine module: its pages into the route table's registry and its
// repository for the root container's overrides.

#include "sorvani/container/container.h"

namespace sorvani::app {

void registerSprachbausteineFeature(container::Container& container);

// The override of sprachbausteineRepositoryProvider the entry point installs.
container::Override sprachbausteineRepositoryOverride();

}  // namespace sorvani::app
