#include "app/storage/session/session_wipe.h"

#include <utility>

#include "app/storage/storage_notices.h"

namespace sorvani::app {

namespace {

async::Task<void> wipeWith(std::shared_ptr<SessionWipeShares> shares, std::shared_ptr<StorageNotices> notices,
                           SessionWipeScope scope) {
  AppSessionLocalStorage wipe(nullptr, nullptr, *shares, notices.get());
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
      return [shares, notices = ref.read(storageNoticesProvider)](SessionWipeScope scope) {
        return wipeWith(shares, notices, scope);
      };
    },
    container::Options{"sessionLocalWipeProvider"});

}  // namespace sorvani::app
