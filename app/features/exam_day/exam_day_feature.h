#pragma once

#include "sorvani/container/container.h"

namespace sorvani::app {

// The exam-day pages into the page registry, and the removal of the device's answer copies
// when the learner signs out or another learner signs in.
void registerExamDayFeature(container::Container& container);

}  // namespace sorvani::app
