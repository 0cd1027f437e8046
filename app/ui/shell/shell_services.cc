#include "app/ui/shell/shell_services.h"

#include "app/storage/session/app_container.h"

namespace sorvani::app {

const container::Provider<ShellServices> shellServicesProvider([](container::Ref&) { return ShellServices{}; },
                                                               container::Options{"shellServicesProvider"});

ShellServices shellServicesOf(container::Container* container) {
  return (container ? *container : appContainer()).read(shellServicesProvider);
}

}  // namespace sorvani::app
