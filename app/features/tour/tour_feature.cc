/*
 * Registers the score preview page under its route name; the factory keeps a pointer to the
 * container, which therefore has to outlive the registration.
 */
#include "app/features/tour/tour_feature.h"

#include <gtkmm.h>

#include "app/ui/router/page_registry.h"
#include "app/features/tour/presentation/product_tour_score_preview_page.h"

namespace sorvani::app {

void registerProductTourFeature(container::Container& c) {
  container::Container* cp = &c;
  PageRegistry::instance().add(
      "productTourScore",
      {[cp](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<ProductTourScorePreviewPage>(*cp); }, {}, {}});
}

}  // namespace sorvani::app
