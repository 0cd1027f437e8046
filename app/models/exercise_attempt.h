#pragma once
// One finished (or queued) attempt of one exam part, as shown in a part's history.
// `feedback` "pending" marks a submission waiting in the offline queue; `score` is not clamped.
// JSON keys are the field names; toJson writes every field in field order (absent
// optionals as null); fromJson takes defaults for missing or null keys and throws
// ModelFormatError for a value of another JSON type.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/models/model_json.h"

namespace sorvani::app {

struct ExerciseAttempt {
  std::string id{};
  std::optional<std::string> date{};
  std::optional<std::string> dateLabel{};
  int score = 0;
  std::string feedback{};
  std::optional<int> durationSeconds{};

  static ExerciseAttempt fromJson(const nlohmann::json& j);
  static ExerciseAttempt fromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json toJson() const;
  // "ExerciseAttempt(field: value, ...)", for debugging output.
  std::string toString() const;
  bool operator==(const ExerciseAttempt&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ExerciseAttempt& v) { return os << v.toString(); }

}  // namespace sorvani::app

template <>
struct std::hash<sorvani::app::ExerciseAttempt> {
  std::size_t operator()(const sorvani::app::ExerciseAttempt& v) const noexcept;
};
