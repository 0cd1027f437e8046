#pragma once
// The grammar records that the grammar day caches keep, with the caches' own JSON form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/store_support.h"

namespace sorvani::app {

enum class GrammarExerciseStatus { locked, unlocked, completed };
enum class GrammarExerciseKind { cloze, mcq };

const char* grammarExerciseStatusName(GrammarExerciseStatus s);
const char* grammarExerciseKindName(GrammarExerciseKind k);

struct GrammarExample {
  std::string de;
  std::string gloss;
  bool operator==(const GrammarExample&) const = default;
};

struct GrammarDailyTopic {
  std::string id;
  std::int64_t indexInEpoch = 0;
  std::string title;
  std::string ruleFr;
  std::string ruleDe;
  std::optional<std::string> notes;
  std::vector<GrammarExample> examples;
  bool lessonCompleted = false;
  std::int64_t nextExerciseIndex = 0;
  bool operator==(const GrammarDailyTopic&) const = default;
};

struct GrammarDailyExercise {
  std::string id;
  std::string prompt;
  std::optional<std::string> promptDe;
  std::optional<std::vector<std::string>> options;
  std::string answer;
  std::string explanationFr;
  GrammarExerciseStatus status = GrammarExerciseStatus::locked;
  GrammarExerciseKind kind = GrammarExerciseKind::cloze;
  std::optional<std::string> difficulty;
  std::optional<std::int64_t> index;
  bool operator==(const GrammarDailyExercise&) const = default;
};

// The cached JSON form of topics and exercises.
StoreJson grammarTopicCacheJson(const GrammarDailyTopic& t);
GrammarDailyTopic grammarTopicFromCacheJson(const StoreJson& j);
StoreJson grammarExerciseCacheJson(const GrammarDailyExercise& e);
// `missingStatus` differs between the day cache (locked) and the practice cache (unlocked).
GrammarDailyExercise grammarExerciseFromCacheJson(const StoreJson& j, GrammarExerciseStatus missingStatus);

struct GrammarDailyOfTheDayCache {
  std::string calendarDate;
  std::string lang = "fr";
  std::string topicId;
  std::int64_t day = 0;
  GrammarDailyTopic topic;
  std::vector<GrammarDailyExercise> exercises;
  bool exercisesLoaded = false;

  bool isFreshFor(const std::string& date, const std::string& language,
                  const std::optional<std::string>& expectedTopicId = std::nullopt) const;
  StoreJson toJson() const;
  // None without a "topic" object.
  static std::optional<GrammarDailyOfTheDayCache> fromJson(const StoreJson& j);
  bool operator==(const GrammarDailyOfTheDayCache&) const = default;
};

struct GrammarDailyPracticeCache {
  std::string calendarDate;
  std::string lang = "fr";
  std::string difficulty;
  std::vector<GrammarDailyExercise> exercises;

  bool isFreshFor(const std::string& date, const std::string& diff, const std::string& language) const;
  StoreJson toJson() const;
  // None when the entry is not an object or its difficulty is missing or empty.
  static std::optional<GrammarDailyPracticeCache> fromJson(const StoreJson& j);
  bool operator==(const GrammarDailyPracticeCache&) const = default;
};

}  // namespace sorvani::app
