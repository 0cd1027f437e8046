#pragma once
// Start-up wiring of the vocabulary: its pages into the route table's registry, the
// reconnect binder kept alive for the life of the container. The root calls it once.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerVocabFeature(container::Container& container);

}  // namespace sorvani::app
