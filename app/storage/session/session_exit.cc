#include "app/storage/session/session_exit.h"

#include "app/models/logging/log.h"
#include "app/storage/process_stores.h"
#include "app/storage/session/session_wipe.h"
#include "app/storage/vx_secure_storage.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

const container::Provider<SessionCredentialsClear> sessionCredentialsClearProvider(
    [](container::Ref& ref) -> SessionCredentialsClear {
      auto* secure = ref.read(secureStorageProvider);
      return [secure] { return secure->clearUserData(); };
    },
    container::Options{"sessionCredentialsClearProvider"});

const container::Provider<SessionPagesExit> sessionPagesExitProvider(
    [](container::Ref&) -> SessionPagesExit { return {}; }, container::Options{"sessionPagesExitProvider"});

const container::Provider<std::shared_ptr<SessionExit>> sessionExitProvider(
    [](container::Ref& ref) { return std::make_shared<SessionExit>(ref.container()); },
    container::Options{"sessionExitProvider"});

async::Task<void> SessionExit::leave(SessionEndReason reason) {
  co_await leaving_.run([this, reason] { return run(reason); });
}

async::Task<void> SessionExit::run(SessionEndReason reason) {
  // Every caller that meets this end on the same turn joins it before anything is cleared.
  co_await async::yieldToLoop();
  auto& c = container_;
  if (auto clear = c.read(sessionCredentialsClearProvider)) {
    try {
      co_await clear();
    } catch (...) {
      log::swallowed("session end", "clearing the stored tokens and user");
    }
  }
  // Tokens that ran out leave what the same learner comes back to.
  const auto scope =
      reason == SessionEndReason::expired ? SessionWipeScope::keepForReturn : SessionWipeScope::everything;
  if (auto wipe = c.read(sessionLocalWipeProvider)) {
    try {
      co_await wipe(scope);
    } catch (...) {
      log::swallowed("session end", "wiping the local stores");
    }
  }
  // Pages of the ended session would load their data again once the state they show is reset.
  if (auto leavePages = c.read(sessionPagesExitProvider)) {
    try {
      co_await leavePages(reason);
    } catch (...) {
      log::swallowed("session end", "leaving the signed-in pages");
    }
  }
  c.read(sessionEventsProvider)->ended(reason);
}

async::Task<void> endSession(container::Container& container, SessionEndReason reason) {
  auto exit = container.read(sessionExitProvider);
  co_await exit->leave(reason);
}

}  // namespace sorvani::app
