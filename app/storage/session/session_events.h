#pragma once
// The one stream of session changes of a container: a session was established, a session
// ended (with its reason), or the signed-in learner is another one than before. Any layer
// subscribes once through the container; nothing installs a hook of its own.
//
//   auto sub = c.read(sessionEventsProvider)->subscribe([](const SessionEvent& e) {
//     if (e.kind == SessionEventKind::ended) stopTimers();
//   });

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

enum class SessionEventKind { established, ended, userChanged };

// signedOut: the learner signed out; expired: the tokens could not be renewed; revoked:
// the server ended the session because another device signed in.
enum class SessionEndReason { signedOut, expired, revoked };

struct SessionEvent {
  SessionEventKind kind = SessionEventKind::established;
  SessionEndReason reason = SessionEndReason::signedOut;  // meaningful for `ended`
  std::string userId;  // the signed-in learner for `established` and `userChanged`, "" when not known
};

class SessionEvents {
 public:
  using Handler = std::function<void(const SessionEvent&)>;

  // Subscribers run in the order they subscribed, each once per event. One added or removed
  // while an event is delivered takes effect from the next event. A subscriber that throws
  // is logged and the others still run.
  [[nodiscard]] async::Subscription subscribe(Handler handler);
  void publish(const SessionEvent& event);

  // `established`, then `userChanged` when `userId` names another learner than the last
  // session's (an empty id is not known and changes nothing).
  void established(std::string userId = {});
  void ended(SessionEndReason reason) { publish({SessionEventKind::ended, reason, {}}); }
  void userChanged(std::string userId) { publish({SessionEventKind::userChanged, {}, std::move(userId)}); }

  std::size_t subscriberCount() const noexcept { return handlers_->size(); }

 private:
  using Map = std::map<std::uint64_t, std::shared_ptr<Handler>>;
  std::shared_ptr<Map> handlers_ = std::make_shared<Map>();
  std::uint64_t next_ = 1;
  std::string lastUserId_;
};

const char* sessionEventKindName(SessionEventKind kind);
const char* sessionEndReasonName(SessionEndReason reason);

// One stream per container.
extern const container::Provider<std::shared_ptr<SessionEvents>> sessionEventsProvider;

}  // namespace sorvani::app
