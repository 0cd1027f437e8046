#pragma once
// The tour host around the app shell.

#include <optional>

#include <gtkmm.h>

#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

// Wraps the app shell: registers the overlay, starts the sequence of the current step's
// page, navigates from step to step and resets the shell's branches when the tour ends.
class ProductTourShowcaseHost : public Gtk::Overlay {
 public:
  ProductTourShowcaseHost(router::StatefulNavigationShell& nav, Gtk::Widget& shell, container::Container& c);
  ~ProductTourShowcaseHost() override;

  // Starts the overlay on the page of the current step when it is shown and nothing runs
  // (or when forced: a start or a replay).
  void maybeStart(bool forceRestart = false);
  GuidedOverlay& overlay() { return overlay_; }
  std::optional<int> lastNavigatedIndex() const { return lastNavigated_; }

 private:
  void onState(const ProductTourState* previous, const ProductTourState& next);
  void navigateTo(int stepIndex);
  void resetShell();
  // Starts the step's sequence once its page is shown: tried on the next frame after the
  // tour, the route or the shell changed, and on every frame only while a navigation that
  // leads there is under way.
  void tryStartSoon();
  bool tick();
  bool waitingForPage() const;

  router::StatefulNavigationShell& nav_;
  container::Container& c_;
  GuidedOverlay overlay_;
  std::optional<int> lastNavigated_;
  std::optional<int> completedThrough_;
  bool forceNext_ = false;
  guint tickId_ = 0;
  sigc::connection navigate_;
  async::Subscription state_, routes_, shown_;
};

}  // namespace sorvani::app
