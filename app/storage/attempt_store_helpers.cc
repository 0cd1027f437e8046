#include "app/storage/attempt_store_helpers.h"

#include <algorithm>

#include "app/storage/progress_utils.h"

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

AttemptsLocalStorageBase::AttemptsLocalStorageBase(std::string baseKey, attempt_store_detail::ElementRule rule,
                                                   PracticeStorageBucket bucket, prefs::PreferenceStore* store)
    : baseKey_(std::move(baseKey)), rule_(rule), bucket_(bucket), handle_(store) {}

StoreJson AttemptsLocalStorageBase::readValue() {
  return attempt_store_detail::readAttemptsValue(prefs(), key(), rule_);
}

async::Task<void> AttemptsLocalStorageBase::writeValue(StoreJson value) {
  co_await writeStoredJson(prefs(), key(), std::move(value));
}

async::Task<std::vector<ExerciseAttempt>> AttemptsLocalStorageBase::getAttempts(std::string teilId) {
  co_return attempt_store_detail::attemptsOfPart(readValue(), teilId);
}

async::Task<int> AttemptsLocalStorageBase::getLatestProgressPercent(std::string teilId) {
  auto attempts = attempt_store_detail::attemptsOfPart(readValue(), teilId);
  if (attempts.empty()) co_return 0;
  co_return static_cast<int>(clampPercent(attempts.front().score));
}

async::Task<int> AttemptsLocalStorageBase::moduleProgressOf(std::vector<std::string> teilIds) {
  auto progressOf = [this](const std::string& teil) { return getLatestProgressPercent(teil); };
  co_return co_await averageLatestTeilProgress(std::move(teilIds), progressOf);
}

async::Task<void> AttemptsLocalStorageBase::replacePlain(std::string teilId, std::vector<ExerciseAttempt> attempts) {
  auto value = readValue();
  StoreJson list = StoreJson::array();
  for (const auto& a : attempts) list.push_back(recordFromAttempt(a));
  value[teilId] = std::move(list);
  co_await writeValue(std::move(value));
}

}  // namespace sorvani::app
