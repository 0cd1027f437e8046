#pragma once
// Trouble with the learner's local data that the learner must hear about (not only a line
// in the log): a preferences file that cannot be read or decoded, a session wipe that did
// not complete. Reports made before the app has a screen wait for the presenter.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "sorvani/container/container.h"

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {

enum class StorageNotice { prefsUnreadable, prefsUndecodable, sessionWipeFailed };

// The key of the notice's text (assets/l10n/<lang>/failures.json).
std::string_view storageNoticeKey(StorageNotice notice);

// Where the stores report their notices; the root sets the presenter that shows them.
class StorageNotices {
 public:
  using Presenter = std::function<void(StorageNotice)>;

  // Hands the notice to the presenter, or keeps it until there is one.
  void report(StorageNotice notice);
  // Reports the load problem of a preference store, if it had one.
  void reportPreferenceLoadProblem(const prefs::PreferenceStore& store);
  // Sets the presenter (an empty one takes it away) and hands it what was kept.
  void setPresenter(Presenter presenter);
  // What is kept for a presenter, oldest first.
  const std::vector<StorageNotice>& pending() const { return pending_; }

 private:
  Presenter presenter_;
  std::vector<StorageNotice> pending_;
};

// The container's one StorageNotices.
extern const container::Provider<std::shared_ptr<StorageNotices>> storageNoticesProvider;

}  // namespace sorvani::app
