/*
 * Sets up the reading hub by handing the practice template a shared, immutable copy of the
 * module's descriptor.
 */
#include "app/features/reading/presentation/reading_exercise_type_page.h"

#include "app/features/reading/reading_feature.h"

namespace sorvani::app {

ReadingExerciseTypePage::ReadingExerciseTypePage(container::Container& c)
    : PracticeHubPage(c, std::make_shared<const PracticeModuleDescriptor>(readingModule())) {}

}  // namespace sorvani::app
