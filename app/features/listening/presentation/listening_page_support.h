#pragma once
// What several listening pages share: moving on in the app's router by route name, and the
// part list as the module templates take it.

#include <any>
#include <string>

#include "app/features/listening/domain/listening_providers.h"
#include "app/shared/widgets/zr_module_pages.h"
#include "sorvani/router/route.h"

namespace sorvani::app {

// Pushes the named route on a later turn of the loop, so the page that asks may be replaced.
void listeningPushNamed(const std::string& name, router::Params query, std::any extra = {});

ExerciseTypesValue listeningExerciseTypesValue(const container::AsyncValue<ListeningExerciseTypesResult>& types);

}  // namespace sorvani::app
