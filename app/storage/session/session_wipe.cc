#include "app/storage/session/session_wipe.h"

#include "app/storage/app_session_local_storage.h"
#include "app/storage/storage_notices.h"

namespace sorvani::app {

async::Task<void> wipeSessionLocalStores(std::shared_ptr<StorageNotices> notices) {
  co_await AppSessionLocalStorage(nullptr, nullptr, notices.get()).clearAll();
}

const container::Provider<SessionLocalWipe> sessionLocalWipeProvider(
    [](container::Ref& ref) -> SessionLocalWipe {
      return [notices = ref.read(storageNoticesProvider)] { return wipeSessionLocalStores(notices); };
    },
    container::Options{"sessionLocalWipeProvider"});

}  // namespace sorvani::app
