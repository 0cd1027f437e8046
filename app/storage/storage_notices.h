#pragma once
// Trouble with the learner's local data that the learner must hear about (not only a line
// on stderr): a preferences file that cannot be read or decoded, a session wipe that did
// not complete. Reports made before the app has a screen wait for the presenter.

#include <functional>
#include <string_view>
#include <vector>

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {

enum class StorageNotice { prefsUnreadable, prefsUndecodable, sessionWipeFailed };

// The key of the notice's text (assets/l10n/<lang>/failures.json).
std::string_view storageNoticeKey(StorageNotice notice);

// Hands the notice to the presenter, or keeps it until one is installed.
void reportStorageNotice(StorageNotice notice);
// Reports the load problem of a preference store, if it had one.
void reportPreferenceLoadProblem(const prefs::PreferenceStore& store);
// Installs the presenter (an empty one uninstalls) and hands it what was kept.
void installStorageNoticePresenter(std::function<void(StorageNotice)> presenter);
// What is kept for a presenter, oldest first.
std::vector<StorageNotice> pendingStorageNotices();

}  // namespace sorvani::app
