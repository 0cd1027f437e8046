#pragma once
// The configuration of one Sprachbausteine part: the practice module template's configuration with
// its descriptor.

#include <string>

#include <gtkmm.h>

#include "app/ui/practice_module/practice_config_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SprachbausteineConfigPage : public PracticeConfigPage {
 public:
  SprachbausteineConfigPage(container::Container& c, std::string part);
};

}  // namespace sorvani::app
