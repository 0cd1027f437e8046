#pragma once
// The hub of the reading module: the practice module template's hub with its descriptor.

#include <gtkmm.h>

#include "app/ui/practice_module/practice_hub_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ReadingExerciseTypePage : public PracticeHubPage {
 public:
  explicit ReadingExerciseTypePage(container::Container& c);
};

}  // namespace sorvani::app
