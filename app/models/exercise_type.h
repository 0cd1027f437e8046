#pragma once
// One exam part of a practice module as listed to the learner.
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

struct ExerciseType {
  std::string id{};
  std::string title{};
  std::string subtitle{};
  std::string prompt{};
  std::string imagePath{};
  int progress = 0;
  int part = 1;
  int durationMinutes = 0;
  int playsAllowed = 0;

  static ExerciseType fromJson(const nlohmann::json& j);
  static ExerciseType fromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json toJson() const;
  // "ExerciseType(field: value, ...)", for debugging output.
  std::string toString() const;
  bool operator==(const ExerciseType&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ExerciseType& v) { return os << v.toString(); }

}  // namespace sorvani::app

template <>
struct std::hash<sorvani::app::ExerciseType> {
  std::size_t operator()(const sorvani::app::ExerciseType& v) const noexcept;
};
