#pragma once
// The hub of the Sprachbausteine module: the practice module template's hub with its descriptor.

#include <gtkmm.h>

#include "app/ui/practice_module/practice_hub_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SprachbausteineExerciseTypePage : public PracticeHubPage {
 public:
  explicit SprachbausteineExerciseTypePage(container::Container& c);
};

}  // namespace sorvani::app
