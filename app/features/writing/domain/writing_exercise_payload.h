#pragma once
// A writing task as the learner reads it. Read tolerantly (camelCase or snake_case keys,
// numbers as numbers or text, defaults for what is missing); written in camelCase.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/storage/store_support.h"

namespace sorvani::app {

struct WritingStimulusContact {
  std::string name;
  std::vector<std::string> lines;
  nlohmann::ordered_json toJson() const;
  bool operator==(const WritingStimulusContact&) const = default;
};

struct WritingStimulus {
  std::string heading;
  std::string body;
  std::vector<std::string> features;
  std::string callToAction;
  std::optional<WritingStimulusContact> contact;
  nlohmann::ordered_json toJson() const;
  bool operator==(const WritingStimulus&) const = default;
};

struct WritingExercisePayload {
  std::string id;
  int part = 0;
  std::string title;
  std::string subtitle;
  std::string taskType;
  std::string intro;
  std::optional<WritingStimulus> stimulus;
  std::string taskInstructions;
  std::vector<std::string> bulletPoints;
  std::string closingReminder;
  int prepDurationSeconds = 120;
  int writingDurationMinutes = 30;
  std::vector<std::string> registerChecklist{"Betreff", "Anrede", "Einleitung", "Schluss"};

  nlohmann::ordered_json toJson() const;
  std::string toString() const;
  bool operator==(const WritingExercisePayload&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const WritingExercisePayload& p) { return os << p.toString(); }

struct WritingExercisePayloadMapper {
  // Never fails: anything that is not an object reads as the empty task.
  static WritingExercisePayload fromJson(const nlohmann::json& map);
};

template <>
struct JsonCodec<WritingExercisePayload> {
  static WritingExercisePayload read(const nlohmann::json& j) { return WritingExercisePayloadMapper::fromJson(j); }
  static StoreJson write(const WritingExercisePayload& p) { return p.toJson(); }
};

}  // namespace sorvani::app
