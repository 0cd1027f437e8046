/*
 * Reads and writes JSON values in the preference store, converts loose JSON values, and formats
 * and parses ISO date texts. Reads are layered: decodeStoredText lets a parse error escape,
 * readStoredJson turns it into nullopt, and readStoredObject gives an empty object instead. The
 * writers change the store first and then await its flush. Times are counted in microseconds from
 * the Unix epoch.
 */
#include "app/core/storage/store_support.h"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace sorvani::app {

std::optional<StoreJson> decodeStoredText(const prefs::PreferenceStore& store, const std::string& key) {
  auto text = store.getString(key);
  if (!text || text->empty()) return std::nullopt;
  return StoreJson::parse(*text);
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
  // A stored array, number or text is replaced by an empty object too, so callers can look up
  // members without checking the type.
  if (!v || !v->is_object()) return StoreJson::object();
  return std::move(*v);
}

// The key and value are taken by value because the task keeps its own copies across the flush; the
// store is only referenced and must outlive the task.
async::Task<void> writeStoredJson(prefs::PreferenceStore& store, std::string key, StoreJson value) {
  store.setString(key, value.dump());
  co_await store.flush();
}

async::Task<void> removeStoredKeyList(prefs::PreferenceStore& store, std::vector<std::string> keys) {
  for (const auto& k : keys) store.remove(k);
  co_await store.flush();
}

async::Task<void> removeStoredKeysWithPrefix(prefs::PreferenceStore& store, std::string prefix) {
  for (const auto& k : store.keys()) {
    if (k.starts_with(prefix)) store.remove(k);
  }
  co_await store.flush();
}

std::string jsonValueText(const StoreJson& v, std::string_view nullText) {
  // A text comes back without JSON quotes, while dump would add them; a number or true comes back
  // as its JSON form.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return std::string(nullText);
  return v.dump();
}

std::optional<std::int64_t> jsonWholeNumber(const StoreJson& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. A number stored as text is not converted
    // and ends in nullopt.
    return static_cast<std::int64_t>(std::trunc(d));
  }
  return std::nullopt;
}

std::int64_t clampPercent(std::int64_t v) { return v < 0 ? 0 : (v > 100 ? 100 : v); }

std::int64_t roundHalfAwayFromZero(double v) { return static_cast<std::int64_t>(std::llround(v)); }

namespace {

// Expects micros from 0 to 999999. The last three digits appear only when they are not zero:
// 123456 gives ".123456", but 123000 gives ".123".
std::string formatWith(const std::tm& tm, std::int64_t micros, bool utc) {
  char head[40];
  std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(micros / 1000));
  std::string out = head;
  if (micros % 1000 != 0) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "%03d", static_cast<int>(micros % 1000));
    out += tail;
  }
  if (utc) out += 'Z';
  return out;
}

void split(DateTime t, std::time_t& secs, std::int64_t& micros) {
  auto us = t.time_since_epoch().count();
  secs = static_cast<std::time_t>(us / 1'000'000);
  micros = us % 1'000'000;
  // Division cuts towards zero, so a time before 1970 leaves a negative rest. For -1 microsecond,
  // secs 0 and micros -1 become secs -1 and micros 999999, the last microsecond of 1969 in UTC.
  if (micros < 0) {
    micros += 1'000'000;
    secs -= 1;
  }
}

}  // namespace

std::string formatIsoUtc(DateTime t) {
  std::time_t secs;
  std::int64_t micros;
  split(t, secs, micros);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return formatWith(tm, micros, true);
}

std::string formatIsoLocal(DateTime t) {
  std::time_t secs;
  std::int64_t micros;
  split(t, secs, micros);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return formatWith(tm, micros, false);
}

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
  std::string s(text);
  if (s.empty()) return std::nullopt;
  // A plain date is midnight of that day.
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') s += "T00:00:00";
  // The local zone applies only to a text without its own zone; a trailing Z or an offset wins
  // over it.
  GTimeZone* local = g_time_zone_new_local();
  GDateTime* dt = g_date_time_new_from_iso8601(s.c_str(), local);
  g_time_zone_unref(local);
  if (!dt) return std::nullopt;
  // The Unix time has whole seconds only, so the fraction is added separately.
  gint64 us = g_date_time_to_unix(dt) * 1'000'000 + g_date_time_get_microsecond(dt);
  g_date_time_unref(dt);
  return DateTime(std::chrono::microseconds(us));
}

DateTime nowMicros() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

namespace {
std::uint64_t g_sessionEpoch = 0;
}

std::uint64_t currentSessionEpoch() { return g_sessionEpoch; }
void advanceSessionEpoch() { ++g_sessionEpoch; }

}  // namespace sorvani::app
