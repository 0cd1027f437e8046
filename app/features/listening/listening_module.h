#pragma once
// The listening module as the practice module template takes it: its texts, providers and
// stored results. Its hub, exercise and result pages are added by registerListeningFeature,
// which knows the pages.

#include <optional>
#include <string>

#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/ui/practice_module/practice_module.h"

namespace sorvani::app {

PracticeModuleDescriptor listeningModuleDescriptor();

// A stored attempt's result arguments, none when it has no correction.
async::Task<std::optional<ListeningResultArgs>> loadListeningStoredResult(container::Container& c, std::string part,
                                                                          std::string attemptId);

}  // namespace sorvani::app
