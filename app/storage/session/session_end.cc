/*
 * Turns the container's session stream into plain stop callbacks by filtering out every event but
 * `ended`.
 */
#include "app/storage/session/session_end.h"

#include "app/storage/session/session_events.h"

namespace sorvani::app {

async::Subscription onSessionEnded(container::Container& container, std::function<void()> stop) {
  return container.read(sessionEventsProvider)->subscribe([stop = std::move(stop)](const SessionEvent& e) {
    if (e.kind == SessionEventKind::ended && stop) stop();
  });
}

std::shared_ptr<async::Subscription> sessionEndBinder(container::Ref& ref,
                                                      std::function<void(container::Container&)> stop) {
  auto* c = &ref.container();
  auto sub = std::make_shared<async::Subscription>(onSessionEnded(*c, [c, stop = std::move(stop)] { stop(*c); }));
  // The provider's disposal and the returned pointer share one subscription, so disposal stops the
  // callbacks even while a caller still holds it.
  ref.onDispose([sub] { sub->cancel(); });
  return sub;
}

}  // namespace sorvani::app
