/*
 * Passes the reading module's descriptor, in a shared pointer to const, and the part id to the
 * common configuration page.
 */
#include "app/features/reading/presentation/reading_config_page.h"

#include "app/features/reading/reading_feature.h"

namespace sorvani::app {

ReadingConfigPage::ReadingConfigPage(container::Container& c, std::string part)
    : PracticeConfigPage(c, std::make_shared<const PracticeModuleDescriptor>(readingModule()), std::move(part)) {}

}  // namespace sorvani::app
