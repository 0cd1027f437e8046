/*
 * Connects the container's storage notices to error snack bars. Each notice goes through show(),
 * which retries on a timer until the root view is realized.
 */
#include "app/ui/widgets/storage_notice_presenter.h"

#include <glibmm/main.h>

#include <utility>

#include "app/storage/process_stores.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "sorvani/prefs/preference_store.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

namespace {

constexpr std::chrono::milliseconds kNoticeDuration{8000};

void show(StorageNotice notice, int triesLeft) {
  auto* root = router::RouterView::root();
  if (root && root->get_realized()) {
    ZrSnackBar::showError(nullptr, zrText(storageNoticeKey(notice)), kNoticeDuration);
    return;
  }
  if (triesLeft <= 0) return;
  // Tries again every 250 ms with one try less: starting from 40, a notice waits about 10 seconds
  // and is then dropped.
  Glib::signal_timeout().connect_once([notice, triesLeft] { show(notice, triesLeft - 1); }, 250);
}

}  // namespace

void presentStorageNotices(container::Container& container) {
  auto notices = container.read(storageNoticesProvider);
  static bool loadReported = false;  // the preferences are the process's: once, however often a root is built
  // The exchange sets the flag and returns its old value, so just the first call reports.
  if (!std::exchange(loadReported, true)) notices->reportPreferenceLoadProblem(appPreferences());
  notices->setPresenter([](StorageNotice n) { show(n, 40); });
}

}  // namespace sorvani::app
