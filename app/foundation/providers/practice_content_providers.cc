/*
 * Turns the step from known offline to known online into one reload of a practice module. The
 * listener is registered when the provider is built, and on that step it first has a failed week
 * asked for again, then calls the module's own reload, so the content is reloaded after the week
 * it may depend on.
 */
#include "app/foundation/providers/practice_content_providers.h"

#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/foundation/providers/modelltests_providers.h"

namespace sorvani::app {

namespace {

bool reloadPracticeContentOnReconnect(container::Ref& ref, std::function<void(const container::Ref&)> reload) {
  ref.listen(isOnlineProvider, [ref, reload = std::move(reload)](const container::AsyncValue<bool>* previous,
                                                                 const container::AsyncValue<bool>& next) {
    // Both sides must be known. Unknown to true is start-up rather than a reconnection and does
    // nothing; false to true passes; true to true and false to unknown stop here.
    if (!previous) return;
    const bool* was = previous->valueOrNull();
    const bool* now = next.valueOrNull();
    if (!was || !now || *was || !*now) return;
    // A week that could not be had offline is asked for with the content.
    retryFailedModelltestOfTheWeek(ref.container());
    reload(ref);
  });
  return true;
}

}  // namespace

container::Provider<bool> practiceReloadOnReconnectProvider(const char* name,
                                                            std::function<void(const container::Ref&)> reload) {
  return container::Provider<bool>(
      [reload = std::move(reload)](container::Ref& ref) { return reloadPracticeContentOnReconnect(ref, reload); },
      container::Options{name});
}

}  // namespace sorvani::app
