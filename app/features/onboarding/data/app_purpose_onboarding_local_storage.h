#pragma once
// Whether this device has seen the app-purpose slides. Lives in the preference store so that
// it survives restarts, sign-in, sign-out and the session wipe.

#include "sorvani/async/task.h"

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {

class AppPurposeOnboardingLocalStorage {
 public:
  static constexpr const char* kSeenKey = "start_seen";
  // Written by earlier versions; only read.
  static constexpr const char* kLegacySeenKey = "zarn_app_purpose_onboarding_seen";

  // nullptr: the process-wide store, looked up on each use (tests swap it).
  explicit AppPurposeOnboardingLocalStorage(prefs::PreferenceStore* store = nullptr);
  virtual ~AppPurposeOnboardingLocalStorage() = default;

  virtual async::Task<bool> isSeen();
  // Writes the flag and waits until it is on disk; a failed write reaches the caller.
  virtual async::Task<void> markSeen();

 private:
  prefs::PreferenceStore& store() const;
  prefs::PreferenceStore* store_;
};

}  // namespace sorvani::app
