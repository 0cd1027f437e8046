#pragma once
// Start-up wiring of the grammar and of the enrichment hub: its pages into the route
// table's registry and the session-end hook kept for the life of the container.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerGrammarDailyFeature(container::Container& container);

}  // namespace sorvani::app
