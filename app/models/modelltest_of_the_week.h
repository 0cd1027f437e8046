#pragma once
// The training model test the back end names for this week. The app keeps only its number:
// every practice module loads that model test and stamps it on each submitted attempt.

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sorvani::app {

// The answer had the right shape but a value that cannot stand (a number below 1, a period
// that is not a date).
struct ModelltestOfTheWeekInvalid : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ModelltestOfTheWeek {
  int number = 0;

  // Throws ModelltestOfTheWeekInvalid ("ModelltestOfTheWeek: invalid number" / "... periodStart"
  // / "... periodEnd") or ModelFormatError for a value of the wrong JSON type.
  static ModelltestOfTheWeek fromJson(const nlohmann::json& j);
  bool operator==(const ModelltestOfTheWeek&) const = default;
};

}  // namespace sorvani::app
