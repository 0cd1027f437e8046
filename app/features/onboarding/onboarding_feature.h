#pragma once
// Start-up wiring of the onboarding feature: the welcome page and the app-purpose
// onboarding into the route table's registry. The root calls it once, before the router
// starts.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerOnboardingFeature(container::Container& container);

}  // namespace sorvani::app
