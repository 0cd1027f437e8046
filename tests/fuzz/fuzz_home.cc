// The hub's readers of outside input: the progress answer (also its cached copy, read with
// the same reader), the model test of the week and the tip list and sheets. Bounded parse as
// the client. A reader may refuse an answer with its own errors, never crash or throw else.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/models/home_data.h"
#include "app/models/model_json.h"
#include "app/models/modelltest_of_the_week.h"
#include "app/models/prep_tip.h"
#include "sorvani/json/bounded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvani::app;
  auto parsed = sorvani::jsonread::tryParse<nlohmann::json>(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto& j = *parsed;
  try {
    auto home = HomeData::fromProgressMe(j);
    // What a good answer reads as must stay in range where the dashboard relies on it.
    if (home.overallPercent < 0 || home.overallPercent > 100) __builtin_trap();
    if (!home.skills.empty() && home.skills.size() != 5) __builtin_trap();
    if (home.modules.size() != home.skills.size()) __builtin_trap();
    if (home.sessionOfDay.moduleId.empty()) __builtin_trap();
  } catch (const ModelFormatError&) {
  }
  try {
    if (ModelltestOfTheWeek::fromJson(j).number <= 0) __builtin_trap();
  } catch (const ModelFormatError&) {
  } catch (const ModelltestOfTheWeekInvalid&) {
  }
  try {
    auto tip = PrepTip::fromJson(j);
    if (PrepTip::fromJson(nlohmann::json(tip.toJson())) != tip) __builtin_trap();
  } catch (const ModelFormatError&) {
  }
  if (j.is_array()) {
    for (const auto& e : j) {
      if (!e.is_object()) continue;
      try {
        auto s = PrepTipSummary::fromJson(e);
        if (PrepTipSummary::fromJson(nlohmann::json(s.toJson())) != s) __builtin_trap();
      } catch (const ModelFormatError&) {
      }
    }
  }
  return 0;
}
