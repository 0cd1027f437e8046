#include "app/storage/storage_notices.h"

#include <utility>

#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

namespace {
struct Slot {
  std::function<void(StorageNotice)> presenter;
  std::vector<StorageNotice> pending;
};
Slot& slot() {
  static Slot s;
  return s;
}
}  // namespace

std::string_view storageNoticeKey(StorageNotice notice) {
  switch (notice) {
    case StorageNotice::prefsUnreadable: return "prefsUnreadableNotice";
    case StorageNotice::prefsUndecodable: return "prefsCorruptNotice";
    case StorageNotice::sessionWipeFailed: return "sessionWipeFailedNotice";
  }
  return "prefsCorruptNotice";
}

void reportStorageNotice(StorageNotice notice) {
  auto& s = slot();
  if (s.presenter) s.presenter(notice);
  else s.pending.push_back(notice);
}

void reportPreferenceLoadProblem(const prefs::PreferenceStore& store) {
  switch (store.loadProblem()) {
    case prefs::PreferenceStore::LoadProblem::none: break;
    case prefs::PreferenceStore::LoadProblem::unreadable: reportStorageNotice(StorageNotice::prefsUnreadable); break;
    case prefs::PreferenceStore::LoadProblem::undecodable: reportStorageNotice(StorageNotice::prefsUndecodable); break;
  }
}

void installStorageNoticePresenter(std::function<void(StorageNotice)> presenter) {
  auto& s = slot();
  s.presenter = std::move(presenter);
  if (!s.presenter) return;
  auto kept = std::exchange(s.pending, {});
  for (auto n : kept) s.presenter(n);
}

std::vector<StorageNotice> pendingStorageNotices() { return slot().pending; }

}  // namespace sorvani::app
