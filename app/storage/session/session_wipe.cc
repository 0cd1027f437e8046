#include "app/storage/session/session_wipe.h"

#include "app/storage/app_session_local_storage.h"

namespace sorvani::app {

const container::Provider<SessionLocalWipe> sessionLocalWipeProvider(
    [](container::Ref&) -> SessionLocalWipe {
      return []() -> async::Task<void> { co_await AppSessionLocalStorage::instance().clearAll(); };
    },
    container::Options{"sessionLocalWipeProvider"});

}  // namespace sorvani::app
