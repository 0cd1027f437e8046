/*
 * Gives the shared practice hub page its own immutable copy of the module's descriptor, held by a
 * shared pointer.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_type_page.h"

#include "app/features/sprachbausteine/sprachbausteine_feature.h"

namespace sorvani::app {

SprachbausteineExerciseTypePage::SprachbausteineExerciseTypePage(container::Container& c)
    : PracticeHubPage(c, std::make_shared<const PracticeModuleDescriptor>(sprachbausteineModule())) {}

}  // namespace sorvani::app
