#pragma once
// Start-up wiring of the listening module: its pages into the route table's registry.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerListeningFeature(container::Container& container);

}  // namespace sorvani::app
