#pragma once
// Start-up wiring of the settings feature: the settings page and its two account subpages
// into the route table's registry. The root calls it once, before the router starts.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerSettingsFeature(container::Container& container);

}  // namespace sorvani::app
