/*
 * Builds the default session wipe from a share list that modules extend through the container. The
 * list is shared by pointer, so a share added after the wipe function was created still takes
 * part.
 */
#include "app/storage/session/session_wipe.h"

#include <utility>

namespace sorvani::app {

namespace {

// `shares` is taken by value so that the coroutine itself keeps the list alive while `clearAll` is
// suspended.
async::Task<void> wipeWith(std::shared_ptr<SessionWipeShares> shares, SessionWipeScope scope) {
  AppSessionLocalStorage wipe(nullptr, nullptr, *shares);
  co_await wipe.clearAll(scope);
}

}  // namespace

const container::Provider<std::shared_ptr<SessionWipeShares>> sessionWipeSharesProvider(
    [](container::Ref&) { return std::make_shared<SessionWipeShares>(); },
    container::Options{"sessionWipeSharesProvider"});

void addSessionWipeShare(container::Container& container, SessionWipeShare share) {
  container.read(sessionWipeSharesProvider)->push_back(std::move(share));
}

const container::Provider<SessionLocalWipe> sessionLocalWipeProvider(
    [](container::Ref& ref) -> SessionLocalWipe {
      auto shares = ref.read(sessionWipeSharesProvider);
      return [shares](SessionWipeScope scope) { return wipeWith(shares, scope); };
    },
    container::Options{"sessionLocalWipeProvider"});

}  // namespace sorvani::app
