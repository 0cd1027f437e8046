/*
 * Reads the weekly model test from a JSON answer and keeps just its number. The number is checked
 * first, then the types of id and title, then both period bounds through the shared date reader. A
 * good number with a bad period thus gives an exception, not a value.
 */
#include "app/models/modelltest_of_the_week.h"

#include <cmath>
#include <limits>

#include "app/models/time/iso8601.h"
#include "app/models/model_json.h"

namespace sorvani::app {

namespace {

constexpr const char* kWeeklyModelTestRecord = "ModelltestOfTheWeek";

// A non-empty text that reads as a date or a date-time.
bool isPeriodBound(const nlohmann::json& j, const char* key) {
  // A missing, null or non-text bound gives false, so the caller reports
  // ModelltestOfTheWeekInvalid and not ModelFormatError.
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  const auto& text = it->get_ref<const std::string&>();
  return !text.empty() && iso8601::parseMicros(text).has_value();
}

}  // namespace

ModelltestOfTheWeek ModelltestOfTheWeek::fromJson(const nlohmann::json& j) {
  model_json::requireObject(j, kWeeklyModelTestRecord);
  auto it = j.find("number");
  if (it == j.end() || it->is_null()) throw ModelltestOfTheWeekInvalid("ModelltestOfTheWeek: invalid number");
  if (!it->is_number()) throw ModelFormatError("ModelltestOfTheWeek: number is not a number");
  // Beyond int's range is as unusable as 0: it cannot name a model test.
  double whole = std::trunc(it->get<double>());
  // Truncated first, so 12.7 counts as 12 and 0.9 as 0, which is refused. Both bounds must hold
  // before the cast to int below.
  if (!(whole > 0) || whole > std::numeric_limits<int>::max())
    throw ModelltestOfTheWeekInvalid("ModelltestOfTheWeek: invalid number");
  (void)model_json::optText(j, kWeeklyModelTestRecord, "id");
  (void)model_json::optText(j, kWeeklyModelTestRecord, "title");
  if (!isPeriodBound(j, "periodStart")) throw ModelltestOfTheWeekInvalid("ModelltestOfTheWeek: invalid periodStart");
  if (!isPeriodBound(j, "periodEnd")) throw ModelltestOfTheWeekInvalid("ModelltestOfTheWeek: invalid periodEnd");
  ModelltestOfTheWeek w;
  w.number = static_cast<int>(whole);
  return w;
}

}  // namespace sorvani::app
