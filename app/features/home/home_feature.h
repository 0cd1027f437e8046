#pragma once
// The learner's hub: the home dashboard, the practice hub, the preparation tips.

#include "sorvani/container/container.h"

namespace sorvani::app {

void registerHomeFeature(container::Container& container);

}  // namespace sorvani::app
