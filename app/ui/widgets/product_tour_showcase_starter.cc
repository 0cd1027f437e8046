/*
 * Puts a page in a box and checks the guided tour each time that box is mapped. If the tour has a
 * current step on this route and the page has keys, the nearest enclosing ProductTourShowcaseHost
 * is asked to start.
 */
#include "app/ui/widgets/product_tour_showcase_starter.h"

#include <utility>

#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_showcase_host.h"

namespace sorvani::app {

ProductTourShowcaseStarter::ProductTourShowcaseStarter(container::Container& c, std::string routeName,
                                                       std::vector<std::string> keys, Gtk::Widget& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), routeName_(std::move(routeName)), keys_(std::move(keys)) {
  pack_start(page, true, true);
  signal_map().connect([this] { maybeStart(); }, true);
}

void ProductTourShowcaseStarter::maybeStart() {
  if (keys_.empty()) return;
  const auto step = c_.read(productTourCoordinatorProvider.notifier()).currentStep();
  if (!step || step->routeName != routeName_) return;
  // Without a host among the ancestors the loop simply runs out and nothing starts.
  for (auto* p = get_parent(); p; p = p->get_parent()) {
    if (auto* host = dynamic_cast<ProductTourShowcaseHost*>(p)) {
      host->maybeStart();
      return;
    }
  }
}

}  // namespace sorvani::app
