#pragma once
// The reading parts as exam day shows them (review off), handed over through the container.

#include "app/foundation/providers/exam_paper_views.h"

namespace sorvani::app {

container::Override readingExamViewsOverride();

}  // namespace sorvani::app
