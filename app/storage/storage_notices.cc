/*
 * Turns storage trouble into notices for the learner. A report goes straight to the presenter when
 * one is set, otherwise it joins a pending list that setPresenter later empties in the order of
 * arrival.
 */
#include "app/storage/storage_notices.h"

#include <utility>

#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

std::string_view storageNoticeKey(StorageNotice notice) {
  switch (notice) {
    case StorageNotice::prefsUnreadable: return "prefsUnreadableNotice";
    case StorageNotice::prefsUndecodable: return "prefsCorruptNotice";
    case StorageNotice::sessionWipeFailed: return "sessionWipeFailedNotice";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new enumerator lacks its key.
  return "prefsCorruptNotice";
}

void StorageNotices::report(StorageNotice notice) {
  if (presenter_) presenter_(notice);
  else pending_.push_back(notice);
}

void StorageNotices::reportPreferenceLoadProblem(const prefs::PreferenceStore& store) {
  switch (store.loadProblem()) {
    case prefs::PreferenceStore::LoadProblem::none: break;
    case prefs::PreferenceStore::LoadProblem::unreadable: report(StorageNotice::prefsUnreadable); break;
    case prefs::PreferenceStore::LoadProblem::undecodable: report(StorageNotice::prefsUndecodable); break;
  }
}

void StorageNotices::setPresenter(Presenter presenter) {
  presenter_ = std::move(presenter);
  if (!presenter_) return;
  // The list is emptied before the first call, and the presenter is already in place, so a report
  // made from inside the presenter is not appended to the list being walked.
  auto kept = std::exchange(pending_, {});
  for (auto n : kept) presenter_(n);
}

const container::Provider<std::shared_ptr<StorageNotices>> storageNoticesProvider(
    [](container::Ref&) { return std::make_shared<StorageNotices>(); }, container::Options{"storageNoticesProvider"});

}  // namespace sorvani::app
