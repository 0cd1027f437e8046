/*
 * Converts preparation tips, as list entries and as full sheets, between JSON and plain structs.
 * Both readers demand an object and then fill field by field, so an absent key leaves a default
 * and does not stop the rest. Both writers put out every field, defaults included, so what they
 * write reads back as an equal value.
 */
#include "app/models/prep_tip.h"

#include "app/models/model_json.h"

namespace sorvani::app {

namespace {

// Missing or null gives an empty list. One element that is not text, null included, refuses the
// whole list: ["a", 3] throws and does not give ["a"].
std::vector<std::string> textList(const nlohmann::json& j, const char* record, const char* key) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return out;
  if (!it->is_array()) throw ModelFormatError(std::string(record) + ": " + key + " is not a list");
  for (const auto& e : *it) {
    if (!e.is_string()) throw ModelFormatError(std::string(record) + ": " + key + " holds a non-text element");
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace

PrepTipSummary PrepTipSummary::fromJson(const nlohmann::json& j) {
  constexpr const char* r = "PrepTipSummary";
  model_json::requireObject(j, r);
  PrepTipSummary s;
  s.skill = model_json::optText(j, r, "skill").value_or("");
  s.teil = model_json::optInt(j, r, "teil").value_or(0);
  s.title = model_json::optText(j, r, "title").value_or("");
  return s;
}

nlohmann::ordered_json PrepTipSummary::toJson() const {
  // ordered_json keeps the keys in the order they are added; plain json would sort them by name.
  nlohmann::ordered_json j;
  j["skill"] = skill;
  j["teil"] = teil;
  j["title"] = title;
  return j;
}

PrepTip PrepTip::fromJson(const nlohmann::json& j) {
  constexpr const char* r = "PrepTip";
  model_json::requireObject(j, r);
  PrepTip t;
  t.skill = model_json::optText(j, r, "skill").value_or("");
  t.teil = model_json::optInt(j, r, "teil").value_or(0);
  t.title = model_json::optText(j, r, "title").value_or("");
  t.objective = model_json::optText(j, r, "objective").value_or("");
  t.strategy = textList(j, r, "strategy");
  t.traps = textList(j, r, "traps");
  t.practiceHint = model_json::optText(j, r, "practiceHint").value_or("");
  return t;
}

nlohmann::ordered_json PrepTip::toJson() const {
  nlohmann::ordered_json j;
  j["skill"] = skill;
  j["teil"] = teil;
  j["title"] = title;
  j["objective"] = objective;
  j["strategy"] = strategy;
  j["traps"] = traps;
  j["practiceHint"] = practiceHint;
  return j;
}

}  // namespace sorvani::app
