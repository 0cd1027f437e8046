#pragma once
// Start-up wiring of the reading module: its pages into the route table's registry and its
// repository for the root container's overrides.

#include "sorvani/container/container.h"

namespace sorvani::app {

void registerReadingFeature(container::Container& container);

// The override of readingRepositoryProvider the entry point installs.
container::Override readingRepositoryOverride();

}  // namespace sorvani::app
