#pragma once
// Start-up wiring of the Sprachbausteine module: the practice module it is (its pages,
// routes and providers) and its repository for the root container's overrides.

#include "app/ui/practice_module/practice_module.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// What the Sprachbausteine module is to the practice module template; its pages navigate with it.
const PracticeModuleDescriptor& sprachbausteineModule();

void registerSprachbausteineFeature(container::Container& container);

// The override of sprachbausteineRepositoryProvider the entry point installs.
container::Override sprachbausteineRepositoryOverride();

}  // namespace sorvani::app
