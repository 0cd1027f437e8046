#pragma once
// The session wipe: removes the learner's local data in a fixed sequence of best-effort
// steps when a session begins or ends. Tokens and the stored user are removed separately
// (VXSecureStorage::clearUserData).

#include <string>

#include "app/storage/store_support.h"

namespace sorvani::app {

class StorageNotices;
class VXSecureStorage;

class AppSessionLocalStorage {
 public:
  // Null store and secure storage: the process's own. A wipe that fails tells `notices`.
  explicit AppSessionLocalStorage(prefs::PreferenceStore* store = nullptr, VXSecureStorage* secure = nullptr,
                                  StorageNotices* notices = nullptr)
      : handle_(store), secure_(secure), notices_(notices) {}

  // Every step runs and is awaited in turn; a failing step is logged and the next one runs.
  // A write that lands while the wipe runs is swept away at its end.
  async::Task<void> clearAll();

  // Whether a preference key holds per-user data that the wipe removes.
  static bool isSessionKey(const std::string& key);

 private:
  PreferenceHandle handle_;
  VXSecureStorage* secure_;
  StorageNotices* notices_;
};

}  // namespace sorvani::app
