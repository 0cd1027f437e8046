#pragma once
// One row of a practice result's correction tab: what the item was about, the learner's
// answer, the expected answer and whether it was right. Reading, Sprachbausteine, grammar
// and the vocabulary quiz store and show these; the two names share one JSON form.
//
// fromJson is tolerant and never fails on an object: each text takes the text form of
// whatever the key holds ("" when absent or null), and isCorrect is true only for the JSON
// boolean true. toJson writes "prompt", "userAnswerLabel", "expectedAnswerLabel", "isCorrect".

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sorvani::app {

struct CorrectionRowFields {
  std::string prompt;
  std::string userAnswerLabel;
  std::string expectedAnswerLabel;
  bool isCorrect = false;
};

CorrectionRowFields correctionRowFromJson(const nlohmann::json& j);
nlohmann::ordered_json correctionRowToJson(const CorrectionRowFields& row);

struct ReadingCorrectionItem : CorrectionRowFields {
  static ReadingCorrectionItem fromJson(const nlohmann::json& j) { return {correctionRowFromJson(j)}; }
  nlohmann::ordered_json toJson() const { return correctionRowToJson(*this); }
};

struct SprachbausteineCorrectionItem : CorrectionRowFields {
  static SprachbausteineCorrectionItem fromJson(const nlohmann::json& j) { return {correctionRowFromJson(j)}; }
  nlohmann::ordered_json toJson() const { return correctionRowToJson(*this); }
};

// The arguments of the result page of a part corrected in rows.
template <class Correction>
struct CorrectedResultArgs {
  std::string type;
  bool timed = false;
  int scorePercent = 0;
  int correctCount = 0;
  int total = 0;
  int durationSeconds = 0;
  std::string remark;
  std::vector<Correction> corrections;
};

}  // namespace sorvani::app
