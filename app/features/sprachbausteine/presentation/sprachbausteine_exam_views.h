#pragma once
// The two gap-fill parts as exam day shows them (review off), handed over through the container.

#include "app/foundation/providers/exam_paper_views.h"

namespace sorvani::app {

container::Override sprachbausteineExamViewsOverride();

}  // namespace sorvani::app
