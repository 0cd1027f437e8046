/*
 * Keeps the notifications flag as one boolean in the preference store.
 */
#include "app/features/settings/data/settings_preferences_repository.h"

#include "app/storage/process_stores.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

SettingsPreferencesRepositoryImpl::SettingsPreferencesRepositoryImpl(prefs::PreferenceStore* store) : store_(store) {}

prefs::PreferenceStore& SettingsPreferencesRepositoryImpl::store() const { return appPreferences(store_); }

async::Task<bool> SettingsPreferencesRepositoryImpl::areNotificationsEnabled() {
  // Without a stored value the answer is true.
  co_return store().getBool(kNotificationsKey).value_or(true);
}

async::Task<void> SettingsPreferencesRepositoryImpl::setNotificationsEnabled(bool enabled) {
  // One reference serves both steps, so the flush goes to the store that took the value.
  auto& s = store();
  s.setBool(kNotificationsKey, enabled);
  co_await s.flush();
}

}  // namespace sorvani::app
