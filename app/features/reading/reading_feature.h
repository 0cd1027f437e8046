#pragma once
// Start-up wiring of the reading module: the practice module it is (its pages, routes and
// providers) and its repository for the root container's overrides.

#include "app/ui/practice_module/practice_module.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// What the reading module is to the practice module template; its pages navigate with it.
const PracticeModuleDescriptor& readingModule();

void registerReadingFeature(container::Container& container);

// The override of readingRepositoryProvider the entry point installs.
container::Override readingRepositoryOverride();

}  // namespace sorvani::app
