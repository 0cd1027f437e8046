#pragma once
// What every local store shares: a lazily bound preference store, tolerant JSON reads,
// whole-value writes, prefix clears, time texts and the session epoch.
//
// Stores do their read-modify-write without suspending between the read and the set,
// so two overlapping changes on the one UI loop never lose each other; they then await
// the store's flush so that a failed write reaches the caller.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/storage/process_stores.h"
#include "sorvani/async/task.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

// Stored values keep the key order they were written in.
using StoreJson = nlohmann::ordered_json;

// A store's handle: the one given at construction, else the app container's preference
// store (appPreferences), bound on first use and kept.
class PreferenceHandle {
 public:
  PreferenceHandle() = default;
  explicit PreferenceHandle(prefs::PreferenceStore* store) : store_(store) {}
  prefs::PreferenceStore& get() {
    if (!store_) store_ = &appPreferences();
    return *store_;
  }

 private:
  prefs::PreferenceStore* store_ = nullptr;
};

// The record types of the feature modules plug into the stores through this codec. The
// default uses `T::fromJson(json)` and `t.toJson()`; a type with other names specialises it.
template <class T>
struct JsonCodec {
  static T read(const nlohmann::json& j) { return T::fromJson(j); }
  // Ordered: a record is written with its keys in the order toJson built them.
  static StoreJson write(const T& v) { return v.toJson(); }
};

// Raw JSON passes through unchanged (used where only a store's keys matter).
template <>
struct JsonCodec<nlohmann::json> {
  static nlohmann::json read(const nlohmann::json& j) { return j; }
  static nlohmann::json write(const nlohmann::json& v) { return v; }
};

// A stored value of the wrong JSON shape where the reader must not guess.
struct StoredValueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Text under `key` decoded: none when missing or empty; throws on malformed JSON.
std::optional<StoreJson> decodeStoredText(const prefs::PreferenceStore& store, const std::string& key);
// The same, but malformed JSON also reads as none.
std::optional<StoreJson> readStoredJson(const prefs::PreferenceStore& store, const std::string& key);
// The object under `key`, or an empty object for anything else (missing, malformed, not an object).
StoreJson readStoredObject(const prefs::PreferenceStore& store, const std::string& key);

// Writes the whole value at once (no suspension) and waits until it is on disk.
async::Task<void> writeStoredJson(prefs::PreferenceStore& store, std::string key, StoreJson value);
async::Task<void> removeStoredKeyList(prefs::PreferenceStore& store, std::vector<std::string> keys);
// removeStoredKeys(store, "a", "b"): the list is built outside any coroutine frame.
template <class... Keys>
async::Task<void> removeStoredKeys(prefs::PreferenceStore& store, const Keys&... keys) {
  return removeStoredKeyList(store, std::vector<std::string>{std::string(keys)...});
}
async::Task<void> removeStoredKeysWithPrefix(prefs::PreferenceStore& store, std::string prefix);

// JSON value helpers for the tolerant readers.
// A text as it is, other scalars in their plain text form (42, 4.5, true); null gives `nullText`.
std::string jsonValueText(const StoreJson& v, std::string_view nullText = "null");
// The whole part of a number, truncated toward zero; none for anything else and for a number
// outside the 64-bit range.
std::optional<std::int64_t> jsonWholeNumber(const StoreJson& v);
std::int64_t clampPercent(std::int64_t v);
// Rounds halves away from zero.
std::int64_t roundHalfAwayFromZero(double v);

// Time texts.
using DateTime = std::chrono::sys_time<std::chrono::microseconds>;
// "2024-05-01T08:03:04.120Z"; three more digits when the microseconds are not zero.
std::string formatIsoUtc(DateTime t);
// The same in the device's local time, without zone designator.
std::string formatIsoLocal(DateTime t);
// ISO-8601 date or date-time; a text without zone is device-local time. None when it does not parse.
std::optional<DateTime> parseIsoDateTime(std::string_view text);
DateTime nowMicros();

// The session epoch moves when the session wipe starts and when it ends. A deferred write
// (one that waits before touching the store) captures it when it is requested and is
// dropped when the epoch has moved, so a write of an ended session cannot come back after
// the wipe.
std::uint64_t currentSessionEpoch();
void advanceSessionEpoch();

struct SessionEndedError : std::runtime_error {
  SessionEndedError() : std::runtime_error("write dropped: the session ended while it waited") {}
};

}  // namespace sorvani::app
