#pragma once
// Start-up wiring of the guided tour's own page, the result preview of its last step. The
// tour's state lives in app/foundation/providers/product_tour.h, its overlay in
// app/ui/widgets/product_tour_overlay.h.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerProductTourFeature(container::Container& container);

}  // namespace sorvani::app
