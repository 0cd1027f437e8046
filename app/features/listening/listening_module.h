#pragma once
// The listening module as the practice module template takes it: its routes, texts,
// providers and stored results. Its hub, exercise and result pages are added by
// registerListeningFeature, which knows the pages.

#include "app/ui/practice_module/practice_module.h"

namespace sorvani::app {

PracticeModuleDescriptor listeningModuleDescriptor();

}  // namespace sorvani::app
