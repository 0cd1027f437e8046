#pragma once
// The settings' own preference: whether the daily reminder is wanted. Only stored and shown.

#include "sorvani/async/task.h"

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {

class SettingsPreferencesRepository {
 public:
  virtual ~SettingsPreferencesRepository() = default;
  virtual async::Task<bool> areNotificationsEnabled() = 0;
  virtual async::Task<void> setNotificationsEnabled(bool enabled) = 0;
};

class SettingsPreferencesRepositoryImpl : public SettingsPreferencesRepository {
 public:
  static constexpr const char* kNotificationsKey = "settings_notifications_enabled";

  // nullptr: the process-wide store, looked up on each use.
  explicit SettingsPreferencesRepositoryImpl(prefs::PreferenceStore* store = nullptr);

  async::Task<bool> areNotificationsEnabled() override;
  async::Task<void> setNotificationsEnabled(bool enabled) override;

 private:
  prefs::PreferenceStore& store() const;
  prefs::PreferenceStore* store_;
};

}  // namespace sorvani::app
