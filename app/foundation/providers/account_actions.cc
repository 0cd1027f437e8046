#include "app/foundation/providers/account_actions.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/providers/product_tour.h"

namespace sorvani::app {

const container::Provider<AccountActions> accountActionsProvider(
    [](container::Ref&) {
      AccountActions a;
      a.signedIn = [](container::Container& c) {
        auto analytics = c.read(analyticsServiceProvider);
        async::spawn([](std::shared_ptr<AnalyticsService> s) -> async::Task<void> { co_await s->logSessionStart(); }(
                                                                 std::move(analytics)),
                     "session analytics");
        // Not awaited: the tour starts once the flag is read, unless this installation saw it.
        async::spawn(c.read(productTourCoordinatorProvider.notifier()).startIfNeeded(), "tour start");
      };
      // The tour host takes the learner to the first step's page (the home dashboard).
      a.tourReplay = [](container::Container& c) { c.read(productTourCoordinatorProvider.notifier()).startReplay(); };
      return a;
    },
    container::Options{"accountActionsProvider"});

void runSignedInActions(container::Container& container) {
  if (auto f = container.read(accountActionsProvider).signedIn) f(container);
}

void runTourReplay(container::Container& container) {
  if (auto f = container.read(accountActionsProvider).tourReplay) f(container);
}

}  // namespace sorvani::app
