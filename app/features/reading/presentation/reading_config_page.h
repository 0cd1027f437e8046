#pragma once
// The configuration of one reading part: the practice module template's configuration with
// its descriptor.

#include <string>

#include <gtkmm.h>

#include "app/ui/practice_module/practice_config_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ReadingConfigPage : public PracticeConfigPage {
 public:
  ReadingConfigPage(container::Container& c, std::string part);
};

}  // namespace sorvani::app
