#pragma once
// A stable random identifier of this installation, sent with the sign-in requests. Kept
// in the ordinary preference store under "zarn_device_id"; never changed once created.

#include <string>

#include "sorvani/async/task.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

class DeviceIdStorage {
 public:
  static constexpr const char* kKey = "zarn_device_id";

  // `store` null: the process-wide preference store.
  explicit DeviceIdStorage(prefs::PreferenceStore* store = nullptr) : store_(store) {}

  // The stored identifier when it is a non-empty text; otherwise 16 random bytes as 32
  // lower-case hex digits, stored and flushed before they are returned. A failed write
  // reaches the caller.
  async::Task<std::string> getOrCreate();

  // 16 bytes from getrandom(2) as 32 lower-case hex digits.
  static std::string newIdentifier();

 private:
  prefs::PreferenceStore* store_;
};

}  // namespace sorvani::app
