#include "app/storage/attempt_store_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/models/logging/log.h"
#include "app/storage/progress_utils.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

std::vector<ExerciseAttempt> sortAttemptsNewestFirst(std::vector<ExerciseAttempt> attempts) {
  std::stable_sort(attempts.begin(), attempts.end(), [](const ExerciseAttempt& a, const ExerciseAttempt& b) {
    return a.date.value_or("") > b.date.value_or("");
  });
  return attempts;
}

namespace {

// The first of `keys` present and not null.
const nlohmann::json* firstPresent(const nlohmann::json& record, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    auto it = record.find(k);
    if (it != record.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

std::string requireText(const nlohmann::json& v, const char* field) {
  if (!v.is_string()) throw StoredValueError(std::string("session record: ") + field + " is not a text");
  return v.get<std::string>();
}

std::int64_t requireWhole(const nlohmann::json& v, const char* field) {
  auto n = jsonWholeNumber(StoreJson(v));
  if (!n) throw StoredValueError(std::string("session record: ") + field + " is not a number");
  return *n;
}

}  // namespace

ExerciseAttempt exerciseAttemptFromSessionJson(const nlohmann::json& record) {
  if (!record.is_object()) throw StoredValueError("session record: not an object");
  ExerciseAttempt a;
  if (auto v = firstPresent(record, {"attemptId", "id", "sessionId"})) a.id = requireText(*v, "id");
  if (auto v = firstPresent(record, {"score", "overallScore", "scorePercent"}))
    a.score = static_cast<int>(clampPercent(requireWhole(*v, "score")));
  if (auto v = firstPresent(record, {"completedAt", "testedAt", "tested_at", "date"})) a.date = requireText(*v, "date");
  if (auto v = firstPresent(record, {"durationSeconds", "duration_seconds"}))
    a.durationSeconds = static_cast<int>(requireWhole(*v, "durationSeconds"));
  auto status = record.find("status");
  if (status != record.end() && status->is_string() && status->get<std::string>() == "pending") {
    a.feedback = "pending";
  } else if (auto v = firstPresent(record, {"feedback", "remark"})) {
    a.feedback = requireText(*v, "feedback");
  }
  return a;
}

std::optional<int> lastScoreFromTeilJson(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  auto v = firstPresent(record, {"lastScore", "last_score"});
  if (!v) return std::nullopt;
  auto n = jsonWholeNumber(StoreJson(*v));
  if (!n) return std::nullopt;
  return static_cast<int>(clampPercent(*n));
}

ExerciseAttempt attemptFromRecord(const StoreJson& record) { return ExerciseAttempt::fromJson(record); }

StoreJson recordFromAttempt(const ExerciseAttempt& attempt) { return attempt.toJson(); }

namespace attempt_store_detail {

StoreJson readAttemptsValue(const prefs::PreferenceStore& store, const std::string& key, ElementRule rule) {
  auto decoded = readStoredJson(store, key);
  if (!decoded || !decoded->is_object()) return StoreJson::object();
  StoreJson out = StoreJson::object();
  for (auto& [teil, list] : decoded->items()) {
    if (!list.is_array()) continue;
    StoreJson records = StoreJson::array();
    for (auto& e : list) {
      switch (rule) {
        case ElementRule::objectsElseEmptyRecord: records.push_back(e.is_object() ? e : StoreJson::object()); break;
        case ElementRule::objectsOnly:
          if (e.is_object()) records.push_back(e);
          break;
        case ElementRule::typedAttempts:
          // One element that is not an attempt makes the whole value read as empty.
          if (!e.is_object()) return StoreJson::object();
          try {
            records.push_back(recordFromAttempt(attemptFromRecord(e)));
          } catch (const std::exception&) {
            return StoreJson::object();
          }
          break;
      }
    }
    out[teil] = std::move(records);
  }
  return out;
}

std::vector<ExerciseAttempt> attemptsOfPart(const StoreJson& value, const std::string& teilId) {
  std::vector<ExerciseAttempt> out;
  auto it = value.find(teilId);
  if (it == value.end()) return out;
  out.reserve(it->size());
  for (const auto& r : *it) out.push_back(attemptFromRecord(r));
  return sortAttemptsNewestFirst(std::move(out));
}

std::string recordId(const StoreJson& record) {
  auto it = record.find("id");
  if (it == record.end() || it->is_null()) return {};
  return jsonValueText(*it);
}

}  // namespace attempt_store_detail

namespace {

// One attempt store's value, decoded once and kept while the key's revision holds. Every
// change rewrites the whole value, so writing it for each of many parts synchronised one
// after the other would cost the square of the history; the server's copies are written
// together instead.
struct KeptValue {
  prefs::PreferenceStore* store = nullptr;
  std::weak_ptr<const void> alive;
  std::string key;
  std::uint64_t revision = 0;  // the key's revision `value` stands for, pending changes aside
  StoreJson value;
  bool pending = false;
  std::uint64_t epoch = 0;
  std::size_t bytes = 0;  // the size of the last write
  async::Timer timer;
};

// The pending server copies wait at least this long, and longer the larger the value, so that
// what goes to disk grows with what is stored and not with its square.
constexpr std::chrono::milliseconds kLeastWait{100};
constexpr std::size_t kBytesPerMillisecond = 256;

using KeptKey = std::pair<const void*, std::string>;

std::map<KeptKey, std::unique_ptr<KeptValue>>& keptValues() {
  // Never destroyed: a pending timer must not outlive the map at exit.
  static auto* values = new std::map<KeptKey, std::unique_ptr<KeptValue>>();
  return *values;
}

// Sets the value's text in the store (which writes its file soon after).
void writeKept(KeptValue& k) {
  k.timer.cancel();
  k.pending = false;
  if (k.alive.expired()) return;
  auto text = k.value.dump();
  k.bytes = text.size();
  k.store->setString(k.key, std::move(text));
  k.revision = k.store->revision(k.key);
}

// A pending change that nobody else has overwritten, of a session that still runs.
bool stillOurs(const KeptValue& k) {
  return !k.alive.expired() && k.store->revision(k.key) == k.revision && k.epoch == currentSessionEpoch();
}

void writePendingKept(KeptValue& k) {
  if (!k.pending) return;
  if (!stillOurs(k)) {
    k.pending = false;
    k.revision = 0;  // read again on next use
    return;
  }
  try {
    writeKept(k);
  } catch (const std::exception&) {
    log::swallowed("storage", "writing the synchronised attempts of " + k.key);
  }
}

KeptValue& keptValue(prefs::PreferenceStore& store, const std::string& key, attempt_store_detail::ElementRule rule) {
  auto& values = keptValues();
  auto& slot = values[{&store, key}];
  if (!slot) {
    std::erase_if(values, [](const auto& e) { return e.second && e.second->alive.expired(); });
    slot = std::make_unique<KeptValue>();
  }
  auto& k = *slot;
  bool fresh = k.store == &store && !k.alive.expired() && k.revision == store.revision(key);
  // Pending changes of an ended session never reach the next one.
  if (fresh && k.pending && k.epoch != currentSessionEpoch()) fresh = false;
  if (!fresh) {
    k.timer.cancel();
    k.pending = false;
    k.store = &store;
    k.alive = store.liveness();
    k.key = key;
    k.revision = store.revision(key);
    k.value = attempt_store_detail::readAttemptsValue(store, key, rule);
  }
  return k;
}

}  // namespace

void commitPendingValues() {
  for (auto& [key, k] : keptValues()) writePendingKept(*k);
}

AttemptsLocalStorageBase::AttemptsLocalStorageBase(std::string baseKey, attempt_store_detail::ElementRule rule,
                                                   PracticeStorageBucket bucket, prefs::PreferenceStore* store)
    : baseKey_(std::move(baseKey)), rule_(rule), bucket_(bucket), handle_(store) {}

StoreJson& AttemptsLocalStorageBase::value() { return keptValue(prefs(), key(), rule_).value; }

async::Task<void> AttemptsLocalStorageBase::commit() {
  auto& p = prefs();
  writeKept(keptValue(p, key(), rule_));
  co_await p.flush();
}

void AttemptsLocalStorageBase::commitLater() {
  // Before the preference store's own end, which writes what it holds.
  static const bool atExit = (std::atexit([] { commitPendingValues(); }), true);
  (void)atExit;
  auto& k = keptValue(prefs(), key(), rule_);
  if (!k.pending) {
    k.pending = true;
    k.epoch = currentSessionEpoch();
  }
  if (k.timer.active()) return;
  const auto wait = std::max(kLeastWait, std::chrono::milliseconds(k.bytes / kBytesPerMillisecond));
  KeptValue* kept = &k;
  k.timer.once(wait, [kept] { writePendingKept(*kept); });
}

async::Task<std::vector<ExerciseAttempt>> AttemptsLocalStorageBase::getAttempts(std::string teilId) {
  co_return attempt_store_detail::attemptsOfPart(value(), teilId);
}

namespace {

// The newest record's score clamped to 0..100 (the first of equal dates); 0 without any.
int latestProgressOf(const StoreJson& records) {
  std::optional<ExerciseAttempt> newest;
  for (const auto& r : records) {
    auto a = attemptFromRecord(r);
    if (!newest || a.date.value_or("") > newest->date.value_or("")) newest = std::move(a);
  }
  return newest ? static_cast<int>(clampPercent(newest->score)) : 0;
}

}  // namespace

async::Task<int> AttemptsLocalStorageBase::getLatestProgressPercent(std::string teilId) {
  const auto& v = value();
  auto it = v.find(teilId);
  co_return it == v.end() ? 0 : latestProgressOf(*it);
}

async::Task<std::vector<int>> AttemptsLocalStorageBase::getLatestProgressPercents(std::vector<std::string> teilIds) {
  const auto& v = value();
  // The stored object finds a key by walking its entries: one index for the whole list.
  std::unordered_map<std::string_view, const StoreJson*> byTeil;
  byTeil.reserve(v.size());
  for (auto it = v.begin(); it != v.end(); ++it) byTeil.emplace(it.key(), &*it);
  std::vector<int> out;
  out.reserve(teilIds.size());
  for (const auto& id : teilIds) {
    auto it = byTeil.find(id);
    out.push_back(it == byTeil.end() ? 0 : latestProgressOf(*it->second));
  }
  co_return out;
}

async::Task<int> AttemptsLocalStorageBase::moduleProgressOf(std::vector<std::string> teilIds) {
  auto percents = co_await getLatestProgressPercents(std::move(teilIds));
  co_return co_await averageLatestTeilProgress(std::move(percents), [](int p) -> async::Task<int> { co_return p; });
}

async::Task<void> AttemptsLocalStorageBase::replacePlain(std::string teilId, std::vector<ExerciseAttempt> attempts) {
  StoreJson list = StoreJson::array();
  for (const auto& a : attempts) list.push_back(recordFromAttempt(a));
  value()[teilId] = std::move(list);
  commitLater();
  co_return;
}

}  // namespace sorvani::app
