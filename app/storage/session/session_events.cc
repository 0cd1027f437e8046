/*
 * Delivers session events synchronously to the handlers in a shared map, and derives `userChanged`
 * by comparing each established id with the last known one. Ids count upwards, so the map's key
 * order is the order of subscription.
 */
#include "app/storage/session/session_events.h"

#include <exception>
#include <string>

#include "app/models/logging/log.h"

namespace sorvani::app {

async::Subscription SessionEvents::subscribe(Handler handler) {
  auto id = next_++;
  (*handlers_)[id] = std::make_shared<Handler>(std::move(handler));
  // Weak, so that a subscription outliving the stream cancels to nothing.
  std::weak_ptr<Map> weak = handlers_;
  return async::Subscription([weak, id] {
    if (auto m = weak.lock()) m->erase(id);
  });
}

void SessionEvents::publish(const SessionEvent& event) {
  auto keep = handlers_;  // a subscriber may drop the last reference to this stream
  // The copy keeps iteration valid when a handler subscribes or cancels, and its shared pointers
  // keep a handler alive that cancels itself while running.
  auto snapshot = *keep;
  for (auto& [id, fn] : snapshot) {
    if (!keep->count(id)) continue;  // unsubscribed by an earlier subscriber
    try {
      (*fn)(event);
    } catch (...) {
      log::swallowed("session",
                     std::string("running a subscriber of the session event ") + sessionEventKindName(event.kind));
    }
  }
}

void SessionEvents::established(std::string userId) {
  publish({SessionEventKind::established, {}, userId});
  if (userId.empty()) return;
  // Established with "a", "" and then "b", the last call publishes `userChanged`: the empty id
  // returned above and left "a" in place.
  bool changed = !lastUserId_.empty() && lastUserId_ != userId;
  lastUserId_ = userId;
  if (changed) userChanged(std::move(userId));
}

const char* sessionEventKindName(SessionEventKind kind) {
  switch (kind) {
    case SessionEventKind::established: return "established";
    case SessionEventKind::ended: return "ended";
    case SessionEventKind::userChanged: return "userChanged";
  }
  return "?";
}

const char* sessionEndReasonName(SessionEndReason reason) {
  switch (reason) {
    case SessionEndReason::signedOut: return "signedOut";
    case SessionEndReason::expired: return "expired";
    case SessionEndReason::revoked: return "revoked";
  }
  return "?";
}

const container::Provider<std::shared_ptr<SessionEvents>> sessionEventsProvider(
    [](container::Ref&) { return std::make_shared<SessionEvents>(); }, container::Options{"sessionEventsProvider"});

}  // namespace sorvani::app
