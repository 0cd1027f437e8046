#pragma once
// The signed-in learner.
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

struct UserModel {
  std::string id{};
  std::string email{};
  std::string firstName{};
  std::string lastName{};
  std::string role{};
  std::optional<std::string> course{};
  std::optional<std::string> level{};
  bool emailVerified = false;

  static UserModel fromJson(const nlohmann::json& j);
  static UserModel fromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json toJson() const;
  // "UserModel(field: value, ...)", for debugging output.
  std::string toString() const;
  bool operator==(const UserModel&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const UserModel& v) { return os << v.toString(); }

}  // namespace sorvani::app

template <>
struct std::hash<sorvani::app::UserModel> {
  std::size_t operator()(const sorvani::app::UserModel& v) const noexcept;
};
