#pragma once
// The writing task and text field as exam day shows them, handed over through the container.

#include "app/foundation/providers/exam_paper_views.h"

namespace sorvani::app {

container::Override writingExamViewsOverride();

}  // namespace sorvani::app
