#pragma once
// The look of the guided tour.

namespace sorvani::app {

// Installs the tour's stylesheet once, over the kit's.
void ensureProductTourStyles();

}  // namespace sorvani::app
