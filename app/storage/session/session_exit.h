#pragma once
// The one way out of a session. Every end goes through `endSession`: the learner's sign-out,
// tokens the server would not renew, a session the server revoked. In this order, each step
// awaited and its failure only logged:
//   1. the stored tokens and user are cleared;
//   2. the session wipe runs with every module's share;
//   3. the signed-in pages are torn down and the welcome route is shown;
//   4. `ended` is published once on the container's session stream.
// So a subscriber of `ended` resets its state when no page is left to reload it. Ends that
// arrive while one runs join it (each step runs once), whatever their reason.
//
//   co_await endSession(container, SessionEndReason::signedOut);

#include <functional>
#include <memory>

#include "app/storage/session/session_events.h"
#include "sorvani/async/single_flight.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// Clears the stored tokens and user. Default: the container's secure store.
using SessionCredentialsClear = std::function<async::Task<void>()>;
extern const container::Provider<SessionCredentialsClear> sessionCredentialsClearProvider;

// Leaves the signed-in pages for the welcome route; completes once they are gone. The root
// gives it; the default (no pages) does nothing.
using SessionPagesExit = std::function<async::Task<void>(SessionEndReason)>;
extern const container::Provider<SessionPagesExit> sessionPagesExitProvider;

class SessionExit {
 public:
  explicit SessionExit(container::Container& container) : container_(container) {}

  async::Task<void> leave(SessionEndReason reason);
  // Whether an end is under way (a caller arriving now joins it).
  bool leaving() const noexcept { return leaving_.running(); }

 private:
  async::Task<void> run(SessionEndReason reason);

  container::Container& container_;
  async::SingleFlight<void> leaving_;
};

extern const container::Provider<std::shared_ptr<SessionExit>> sessionExitProvider;

// Never fails.
async::Task<void> endSession(container::Container& container, SessionEndReason reason);

}  // namespace sorvani::app
