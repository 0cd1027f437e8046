/*
 * Keeps a boolean flag under one key and still honours an older key when reading.
 */
#include "app/features/onboarding/data/app_purpose_onboarding_local_storage.h"

#include "app/storage/process_stores.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

AppPurposeOnboardingLocalStorage::AppPurposeOnboardingLocalStorage(prefs::PreferenceStore* store) : store_(store) {}

prefs::PreferenceStore& AppPurposeOnboardingLocalStorage::store() const { return appPreferences(store_); }

async::Task<bool> AppPurposeOnboardingLocalStorage::isSeen() {
  auto& s = store();
  // A missing or false value falls through to the older key, so a device that has only that one
  // set still counts as seen.
  if (s.getBool(kSeenKey).value_or(false)) co_return true;
  co_return s.getBool(kLegacySeenKey).value_or(false);
}

async::Task<void> AppPurposeOnboardingLocalStorage::markSeen() {
  auto& s = store();
  s.setBool(kSeenKey, true);
  co_await s.flush();
}

}  // namespace sorvani::app
