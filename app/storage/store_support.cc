/*
 * Implements the helpers the local stores build on: JSON kept as text in a preference store,
 * number and time conversions, and the session epoch. Reads are layered: decodeStoredText throws
 * on bad JSON, readStoredJson turns that into none, and readStoredObject turns none into an empty
 * object. Writes and removals change the store first and then await one flush.
 */
#include "app/storage/store_support.h"

#include "app/models/time/iso8601.h"
#include "sorvani/json/bounded.h"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace sorvani::app {

std::optional<StoreJson> decodeStoredText(const prefs::PreferenceStore& store, const std::string& key) {
  auto text = store.getString(key);
  // Empty text is no JSON document, so it is treated like a missing key before the parser could
  // throw on it.
  if (!text || text->empty()) return std::nullopt;
  return sorvani::jsonread::parse<StoreJson>(*text);  // bounded: the file is outside input
}

std::optional<StoreJson> readStoredJson(const prefs::PreferenceStore& store, const std::string& key) {
  try {
    return decodeStoredText(store, key);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

StoreJson readStoredObject(const prefs::PreferenceStore& store, const std::string& key) {
  auto v = readStoredJson(store, key);
  if (!v || !v->is_object()) return StoreJson::object();
  return std::move(*v);
}

async::Task<void> writeStoredJson(prefs::PreferenceStore& store, std::string key, StoreJson value) {
  store.setString(key, value.dump());
  co_await store.flush();
}

async::Task<void> removeStoredKeyList(prefs::PreferenceStore& store, std::vector<std::string> keys) {
  for (const auto& k : keys) store.remove(k);
  co_await store.flush();
}

async::Task<void> removeStoredKeysWithPrefix(prefs::PreferenceStore& store, std::string prefix) {
  // The match is on the start of the key alone, so an empty prefix would remove every key.
  for (const auto& k : store.keys()) {
    if (k.starts_with(prefix)) store.remove(k);
  }
  co_await store.flush();
}

std::string jsonValueText(const StoreJson& v, std::string_view nullText) {
  // dump() would put quotes and escapes around a string, so a text is returned as it is.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return std::string(nullText);
  return v.dump();
}

std::optional<std::int64_t> jsonWholeNumber(const StoreJson& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    // Truncation drops the fraction: 3.9 gives 3 and -3.9 gives -3. The bounds differ because
    // -2^63 fits a signed 64-bit integer while 2^63 is one too many.
    double d = std::trunc(v.get<double>());
    // A number past the 64-bit range is no count or score we can hold (and its cast is
    // undefined): it reads as not a number.
    if (!std::isfinite(d) || d < -0x1p63 || d >= 0x1p63) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::int64_t clampPercent(std::int64_t v) { return v < 0 ? 0 : (v > 100 ? 100 : v); }

// 2.5 gives 3 and -2.5 gives -3.
std::int64_t roundHalfAwayFromZero(double v) { return static_cast<std::int64_t>(std::llround(v)); }

std::string formatIsoUtc(DateTime t) { return iso8601::formatUtc(t.time_since_epoch().count()); }

std::string formatIsoLocal(DateTime t) { return iso8601::formatLocal(t.time_since_epoch().count()); }

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
  auto us = iso8601::parseMicros(text);
  if (!us) return std::nullopt;
  return DateTime(std::chrono::microseconds(*us));
}

DateTime nowMicros() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

namespace {
// Compared only for equality. If a write captures 4 and a wipe moves the epoch to 5 and then 6,
// the write no longer matches; one captured at 5, during the wipe, fails too.
std::uint64_t g_sessionEpoch = 0;
}

std::uint64_t currentSessionEpoch() { return g_sessionEpoch; }
void advanceSessionEpoch() { ++g_sessionEpoch; }

}  // namespace sorvani::app
