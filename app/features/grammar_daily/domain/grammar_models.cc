/*
 * Converts the result of a finished session to JSON and back, and supplies the default practice
 * levels. Both fromJson overloads run through the one template `read`, so ordered and plain JSON
 * obey the same rules. The three counts are required, the other top-level fields keep their
 * defaults when absent or null, and a wrong type throws GrammarFormatError except for the track. A
 * key renamed in toJson must be renamed in `read` too, or stored results lose that field or stop
 * loading.
 */
#include "app/features/grammar_daily/domain/grammar_models.h"

#include <cmath>
#include <limits>

namespace sorvani::app {

// The pairs of id and difficulty must agree with grammarDifficultyForLevel and
// grammarLevelForDifficulty, which hold the same mapping.
std::vector<GrammarPracticeLevel> defaultGrammarPracticeLevels() {
  return {{"1", "easy", 5}, {"2", "medium", 7}, {"3", "hard", 10}};
}

nlohmann::ordered_json GrammarDailyResultArgs::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["scorePercent"] = scorePercent;
  j["correctCount"] = correctCount;
  j["totalQuestions"] = totalQuestions;
  j["durationSeconds"] = durationSeconds;
  j["remark"] = remark;
  j["track"] = track == GrammarDailyResultTrack::qcm ? "qcm" : "heute";
  j["qcmLevelId"] = qcmLevelId ? nlohmann::ordered_json(*qcmLevelId) : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const auto& c : corrections) {
    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    r["prompt"] = c.prompt;
    r["selected"] = c.selected;
    r["correctAnswer"] = c.correctAnswer;
    r["isCorrect"] = c.isCorrect;
    rows.push_back(std::move(r));
  }
  j["corrections"] = std::move(rows);
  return j;
}

namespace {

// Treats null like an absent key. The pointer leads into `j` and is valid only as long as `j` is.
template <class J>
const J* present(const J& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

// The range is tested on the double, because casting a value that does not fit an int is
// undefined. 72.9 gives 72 and -0.5 gives 0; 3000000000 throws.
int truncated(double v) {
  if (!std::isfinite(v)) throw GrammarFormatError("grammar result: number out of range");
  double t = std::trunc(v);
  if (t > std::numeric_limits<int>::max() || t < std::numeric_limits<int>::min()) {
    throw GrammarFormatError("grammar result: number out of range");
  }
  return static_cast<int>(t);
}

template <class J>
int requiredNumber(const J& j, const char* key) {
  auto v = present(j, key);
  if (!v || !v->is_number()) throw GrammarFormatError(std::string("grammar result: ") + key + " is not a number");
  return truncated(v->template get<double>());
}

// Unlike the optional fields, a null is refused here, just as a missing key is.
template <class J>
std::string requiredText(const J& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string())
    throw GrammarFormatError(std::string("grammar result: ") + key + " is not a text");
  return it->template get<std::string>();
}

template <class J>
GrammarDailyResultArgs read(const J& j) {
  if (!j.is_object()) throw GrammarFormatError("grammar result: not an object");
  GrammarDailyResultArgs a;
  a.scorePercent = requiredNumber(j, "scorePercent");
  a.correctCount = requiredNumber(j, "correctCount");
  a.totalQuestions = requiredNumber(j, "totalQuestions");
  if (auto v = present(j, "durationSeconds")) {
    if (!v->is_number()) throw GrammarFormatError("grammar result: durationSeconds is not a number");
    a.durationSeconds = truncated(v->template get<double>());
  }
  if (auto v = present(j, "remark")) {
    if (!v->is_string()) throw GrammarFormatError("grammar result: remark is not a text");
    a.remark = v->template get<std::string>();
  }
  // The lenient field: an absent, unknown or non-text track becomes `heute` without an error.
  auto track = present(j, "track");
  a.track = track && track->is_string() && track->template get<std::string>() == "qcm" ? GrammarDailyResultTrack::qcm
                                                                                       : GrammarDailyResultTrack::heute;
  if (auto v = present(j, "qcmLevelId")) {
    if (!v->is_string()) throw GrammarFormatError("grammar result: qcmLevelId is not a text");
    a.qcmLevelId = v->template get<std::string>();
  }
  if (auto v = present(j, "corrections")) {
    if (!v->is_array()) throw GrammarFormatError("grammar result: corrections is not a list");
    for (const auto& row : *v) {
      // A row that is no object is skipped, but an object row lacking one of its four fields makes
      // the whole result fail.
      if (!row.is_object()) continue;
      GrammarCorrectionItem c;
      c.prompt = requiredText(row, "prompt");
      c.selected = requiredText(row, "selected");
      c.correctAnswer = requiredText(row, "correctAnswer");
      auto ok = row.find("isCorrect");
      if (ok == row.end() || !ok->is_boolean()) throw GrammarFormatError("grammar result: isCorrect is not a boolean");
      c.isCorrect = ok->template get<bool>();
      a.corrections.push_back(std::move(c));
    }
  }
  return a;
}

}  // namespace

GrammarDailyResultArgs GrammarDailyResultArgs::fromJson(const nlohmann::json& j) { return read(j); }
GrammarDailyResultArgs GrammarDailyResultArgs::fromJson(const nlohmann::ordered_json& j) { return read(j); }

}  // namespace sorvani::app
