#pragma once
// The process's preference file and secure store, reached through the app's container so
// that a test can give its own. Only the defaults below name the process-wide instances
// (PreferenceStore::instance(), which a test may swap with setInstance, and
// VXSecureStorage::instance()); app code asks the container or takes a store it was given.

#include "sorvani/container/container.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

class VXSecureStorage;

// Null (the default): the process's preference store at the time of use.
extern const container::Provider<prefs::PreferenceStore*> preferenceStoreProvider;
// `given`, else the app container's preference store.
prefs::PreferenceStore& appPreferences(prefs::PreferenceStore* given = nullptr);

// Default: the process's secure store, on the default plugin bus.
extern const container::Provider<VXSecureStorage*> secureStorageProvider;
// `given`, else the app container's secure store.
VXSecureStorage& appSecureStorage(VXSecureStorage* given = nullptr);

}  // namespace sorvani::app
