/*
 * Resolves the preference file and the secure store: a given pointer wins, then what the app
 * container's provider holds. For preferences a null there falls through to the process-wide
 * instance.
 */
#include "app/storage/process_stores.h"

#include "app/storage/session/app_container.h"
#include "app/storage/vx_secure_storage.h"

namespace sorvani::app {

const container::Provider<prefs::PreferenceStore*> preferenceStoreProvider(
    [](container::Ref&) -> prefs::PreferenceStore* { return nullptr; }, container::Options{"preferenceStoreProvider"});

prefs::PreferenceStore& appPreferences(prefs::PreferenceStore* given) {
  if (given) return *given;
  if (auto* store = appContainer().read(preferenceStoreProvider)) return *store;
  return prefs::PreferenceStore::instance();
}

const container::Provider<VXSecureStorage*> secureStorageProvider(
    [](container::Ref&) { return &VXSecureStorage::instance(); }, container::Options{"secureStorageProvider"});

VXSecureStorage& appSecureStorage(VXSecureStorage* given) {
  // No null fallback here: an override of the provider must hold a real pointer.
  return given ? *given : *appContainer().read(secureStorageProvider);
}

}  // namespace sorvani::app
