#pragma once
// The grammar feature's stores: the two day caches (topic of the day, practice sets) with
// serialised writes, the daily attempts, the multiple-choice history and its progress.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/app_session_local_storage.h"
#include "app/features/grammar_daily/data/grammar_daily_records.h"
#include "app/storage/serial_write_chain.h"
#include "app/storage/store_support.h"
#include "app/models/exercise_attempt.h"

namespace sorvani::app {

class GrammarDailyOfTheDayLocalStorage {
 public:
  static constexpr const char* kCacheKey = "zarn_grammar_of_the_day_cache_v1";
  static constexpr const char* kScopeKey = "zarn_grammar_of_the_day_scope_v1";

  explicit GrammarDailyOfTheDayLocalStorage(prefs::PreferenceStore* store = nullptr, SerialWriteChain chain = {})
      : handle_(store), chain_(std::move(chain)) {}

  async::Task<std::optional<GrammarDailyOfTheDayCache>> read();
  // The topic with these exercises, loaded.
  async::Task<void> save(std::string calendarDate, std::vector<GrammarDailyExercise> exercises, std::string lang,
                         GrammarDailyTopic topic);
  // Keeps the cached exercises only when the cached record has the same topic, day and language.
  async::Task<void> saveTopic(std::string calendarDate, std::string lang, GrammarDailyTopic topic);
  // A new scope (topic id, day, language) drops the day cache when a scope was stored before.
  async::Task<void> ensureScope(std::int64_t day, std::string lang, std::string topicId);
  async::Task<void> clearAll();

  static std::string scopeText(const std::string& topicId, std::int64_t day, const std::string& lang);

 private:
  std::optional<GrammarDailyOfTheDayCache> readNow();
  PreferenceHandle handle_;
  SerialWriteChain chain_;
};

class GrammarDailyPracticeLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_grammar_practice_cache_v1";

  explicit GrammarDailyPracticeLocalStorage(prefs::PreferenceStore* store = nullptr, SerialWriteChain chain = {})
      : handle_(store), chain_(std::move(chain)) {}

  async::Task<std::optional<GrammarDailyPracticeCache>> read(std::string difficulty);
  async::Task<void> save(std::string calendarDate, std::string difficulty, std::vector<GrammarDailyExercise> exercises,
                         std::string lang);
  async::Task<void> clearAll();

 private:
  PreferenceHandle handle_;
  SerialWriteChain chain_;
};

// Reads fail on undecodable data (it is not swallowed here).
class GrammarDailyAttemptsLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_grammar_daily_attempts_v1";
  explicit GrammarDailyAttemptsLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<std::vector<ExerciseAttempt>> load();
  async::Task<ExerciseAttempt> append(ExerciseAttempt attempt);
  async::Task<void> save(std::vector<ExerciseAttempt> attempts);
  async::Task<void> clear();

 private:
  std::vector<ExerciseAttempt> loadNow();
  PreferenceHandle handle_;
};

namespace grammar_detail {
// The history object; only a missing key reads as empty, anything undecodable throws.
StoreJson readHistoryStrict(const prefs::PreferenceStore& store, const char* key);
}  // namespace grammar_detail

// attempt id -> {"attempt", "result"}. `ResultArgs` is the grammar module's result type.
template <class ResultArgs>
class GrammarQcmHistoryLocalStorage {
 public:
  static constexpr const char* kKey = "zarn_grammar_qcm_history_v1";
  explicit GrammarQcmHistoryLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<void> save(ExerciseAttempt attempt, ResultArgs result) {
    auto& p = handle_.get();
    auto value = grammar_detail::readHistoryStrict(p, kKey);
    StoreJson entry = StoreJson::object();
    entry["attempt"] = StoreJson(attempt.toJson());
    entry["result"] = StoreJson(JsonCodec<ResultArgs>::write(result));
    value[attempt.id] = std::move(entry);
    co_await writeStoredJson(p, kKey, std::move(value));
  }

  // Stored order, not sorted.
  async::Task<std::vector<ExerciseAttempt>> attempts() {
    auto value = grammar_detail::readHistoryStrict(handle_.get(), kKey);
    std::vector<ExerciseAttempt> out;
    for (const auto& [id, entry] : value.items()) {
      if (!entry.is_object()) continue;
      auto a = entry.find("attempt");
      if (a == entry.end() || !a->is_object()) throw StoredValueError("grammar history: entry without attempt");
      out.push_back(ExerciseAttempt::fromJson(nlohmann::json(*a)));
    }
    co_return out;
  }

  async::Task<std::optional<ResultArgs>> result(std::string attemptId) {
    auto value = grammar_detail::readHistoryStrict(handle_.get(), kKey);
    auto it = value.find(attemptId);
    if (it == value.end() || !it->is_object()) co_return std::nullopt;
    auto r = it->find("result");
    if (r == it->end() || !r->is_object()) throw StoredValueError("grammar history: entry without result");
    co_return JsonCodec<ResultArgs>::read(nlohmann::json(*r));
  }

  async::Task<void> clear() { co_await removeStoredKeys(handle_.get(), kKey); }

 private:
  PreferenceHandle handle_;
};

class GrammarQcmProgressLocalStorage {
 public:
  static constexpr const char* kProgressKey = "zarn_grammar_qcm_progress_v1";
  static constexpr const char* kCompletedLevelsKey = "zarn_grammar_qcm_completed_levels_v1";

  explicit GrammarQcmProgressLocalStorage(prefs::PreferenceStore* store = nullptr) : handle_(store) {}

  async::Task<std::int64_t> nextIndex(std::string levelId);
  async::Task<void> setNextIndex(std::string levelId, std::int64_t index);
  async::Task<int> progressPercent(std::string levelId, std::int64_t total);
  // In the order they were completed.
  async::Task<std::vector<std::string>> completedLevelIds();
  async::Task<void> markLevelCompleted(std::string levelId);
  async::Task<void> clearAll();

 private:
  std::vector<std::pair<std::string, std::int64_t>> readProgress();
  PreferenceHandle handle_;
};

// The session wipe of every grammar store.
SessionWipeShare grammarSessionWipeShare();

}  // namespace sorvani::app
