/*
 * Turns a correction row into JSON and back; reading is lenient, so a value of an unexpected kind
 * still ends up as text or as a false flag.
 */
#include "app/models/correction_item.h"

namespace sorvani::app {

namespace {
// A value of another kind becomes its JSON text: the number 3 reads as "3", while a string comes
// without quotes.
std::string textForm(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}
}  // namespace

CorrectionRowFields correctionRowFromJson(const nlohmann::json& j) {
  CorrectionRowFields r;
  r.prompt = textForm(j, "prompt");
  r.userAnswerLabel = textForm(j, "userAnswerLabel");
  r.expectedAnswerLabel = textForm(j, "expectedAnswerLabel");
  if (j.is_object()) {
    // get<bool> throws on a non-boolean, so the kind is tested first.
    auto it = j.find("isCorrect");
    r.isCorrect = it != j.end() && it->is_boolean() && it->get<bool>();
  }
  return r;
}

nlohmann::ordered_json correctionRowToJson(const CorrectionRowFields& row) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["prompt"] = row.prompt;
  o["userAnswerLabel"] = row.userAnswerLabel;
  o["expectedAnswerLabel"] = row.expectedAnswerLabel;
  o["isCorrect"] = row.isCorrect;
  return o;
}

}  // namespace sorvani::app
