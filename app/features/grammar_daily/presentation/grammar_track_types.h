#pragma once
// The two records of each track picker: the enrichment hub's and the grammar choice's, in
// the current language.

#include <vector>

#include "app/models/exercise_type.h"

namespace sorvani::app {

// The two records of the grammar tracks in the current language.
std::vector<ExerciseType> grammarChoiceTypes();
std::vector<ExerciseType> enrichHubTypes();

}  // namespace sorvani::app
