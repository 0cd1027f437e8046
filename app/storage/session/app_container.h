#pragma once
// The process-wide way into the running app's container, for the few callers that have no
// container of their own (the HTTP layer's session end, static entry points of a screen).
// Everything else receives its container (a Ref, a page's constructor, the root).
//
// The root binds its container for as long as it lives; before that (or in a test that
// binds none) a container made on first use answers, so a call never finds nothing.

#include "sorvani/container/container.h"

namespace sorvani::app {

container::Container& appContainer();

// Binds `container` as the app's container until destroyed; then the previous one is back.
class AppContainerBinding {
 public:
  explicit AppContainerBinding(container::Container& container);
  ~AppContainerBinding();
  AppContainerBinding(const AppContainerBinding&) = delete;
  AppContainerBinding& operator=(const AppContainerBinding&) = delete;

 private:
  container::Container* previous_;
  container::Container* bound_;
};

}  // namespace sorvani::app
