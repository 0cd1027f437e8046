/*
 * Hands the shared practice configuration page its own copy of this module's descriptor, together
 * with the chosen part.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_config_page.h"

#include "app/features/sprachbausteine/sprachbausteine_feature.h"

namespace sorvani::app {

SprachbausteineConfigPage::SprachbausteineConfigPage(container::Container& c, std::string part)
    : PracticeConfigPage(c, std::make_shared<const PracticeModuleDescriptor>(sprachbausteineModule()),
                         std::move(part)) {}

}  // namespace sorvani::app
