#pragma once
// The session wipe: removes the learner's local data in a fixed sequence of best-effort
// steps when a session begins or ends. Tokens and the stored user are removed separately
// (VXSecureStorage::clearUserData). The stores of this layer are wiped here; each module
// brings the steps and keys of its own stores as a SessionWipeShare.

#include <functional>
#include <string>
#include <vector>

#include "app/storage/store_support.h"

namespace sorvani::app {

class VXSecureStorage;

// One step of the wipe. The steps of every share run in one sequence, by their place in it
// (1 first): a module that adds a store takes a free place, and docs/architecture.md lists
// them all.
struct SessionWipeStep {
  int place;
  const char* what;  // for the log when the step fails
  std::function<async::Task<void>(prefs::PreferenceStore* store, VXSecureStorage* secure)> clear;
};

// What one module's stores add to the wipe: the steps, and the keys its stores write
// (plain keys, base keys kept in both practice buckets, key prefixes).
struct SessionWipeShare {
  std::vector<SessionWipeStep> steps;
  std::vector<std::string> plainKeys;
  std::vector<std::string> bucketedBaseKeys;
  std::vector<std::string> keyPrefixes;
  // Work the learner has not handed in yet (exam-day answers): kept when only the tokens ran
  // out and at the next sign-in, where the same learner comes back to it.
  bool keptForReturn = false;
};

// everything: sign-out, a revoked session. keepForReturn: the tokens ran out, or a sign-in
// begins; the shares kept for the learner's return stay.
enum class SessionWipeScope { everything, keepForReturn };

class AppSessionLocalStorage {
 public:
  // Null store and secure storage: the process's own. `shares` are the features' parts of the
  // wipe.
  explicit AppSessionLocalStorage(prefs::PreferenceStore* store = nullptr, VXSecureStorage* secure = nullptr,
                                  std::vector<SessionWipeShare> shares = {});

  // Every step runs and is awaited in turn; a failing step is logged and the next one runs.
  // Nothing is reported to the learner.
  // A write that lands while the wipe runs is swept away at its end.
  async::Task<void> clearAll(SessionWipeScope scope = SessionWipeScope::everything);

  // Whether a preference key holds per-user data that the wipe of `scope` removes.
  bool isSessionKey(const std::string& key, SessionWipeScope scope = SessionWipeScope::everything) const;

  // The steps of every share the wipe of `scope` runs, in their order.
  std::vector<const SessionWipeStep*> steps(SessionWipeScope scope = SessionWipeScope::everything) const;

 private:
  PreferenceHandle handle_;
  VXSecureStorage* secure_;
  std::vector<SessionWipeShare> shares_;  // the shared stores' own share first
};

}  // namespace sorvani::app
