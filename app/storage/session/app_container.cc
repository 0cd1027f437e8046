#include "app/storage/session/app_container.h"

namespace sorvani::app {

namespace {

container::Container*& bound() {
  static container::Container* c = nullptr;
  return c;
}

}  // namespace

container::Container& appContainer() {
  if (auto* c = bound()) return *c;
  // Lives until the process ends, like the root's own container.
  static auto* fallback = new container::Container();
  return *fallback;
}

AppContainerBinding::AppContainerBinding(container::Container& container) : previous_(bound()), bound_(&container) {
  bound() = &container;
}

AppContainerBinding::~AppContainerBinding() {
  if (bound() == bound_) bound() = previous_;
}

}  // namespace sorvani::app
