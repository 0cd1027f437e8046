#pragma once
// The grammar records above the cached ones (topic and exercises live with the stores):
// levels, the grading of one answer, the server's verdict on a session and the result of a
// finished session with its JSON form (stored in the history, carried to the result page).

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/features/grammar_daily/data/grammar_daily_records.h"

namespace sorvani::app {

// A grammar answer or stored value of the wrong JSON type.
struct GrammarFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GrammarPracticeLevel {
  std::string id = "1";
  std::string difficulty = "easy";
  std::int64_t durationMinutes = 5;
  bool operator==(const GrammarPracticeLevel&) const = default;
};

// ("1", easy, 5), ("2", medium, 7), ("3", hard, 10).
std::vector<GrammarPracticeLevel> defaultGrammarPracticeLevels();

struct GrammarSubmitResult {
  bool isCorrect = false;
  std::string explanation;
};

struct GrammarPracticeSubmitResult {
  std::map<std::string, std::string> answerKey;
  std::optional<std::string> attemptId;
  std::optional<std::int64_t> score;
  std::optional<std::int64_t> correctCount;
  std::optional<std::int64_t> total;
  bool operator==(const GrammarPracticeSubmitResult&) const = default;
};

struct GrammarCorrectionItem {
  std::string prompt;
  std::string selected;
  std::string correctAnswer;
  bool isCorrect = false;
  bool operator==(const GrammarCorrectionItem&) const = default;
};

enum class GrammarDailyResultTrack { heute, qcm };

struct GrammarDailyResultArgs {
  int scorePercent = 0;
  int correctCount = 0;
  int totalQuestions = 0;
  int durationSeconds = 0;
  std::string remark;
  std::vector<GrammarCorrectionItem> corrections;
  GrammarDailyResultTrack track = GrammarDailyResultTrack::heute;
  std::optional<std::string> qcmLevelId;

  // Keys: scorePercent, correctCount, totalQuestions, durationSeconds, remark, track,
  // qcmLevelId (null when absent), corrections.
  nlohmann::ordered_json toJson() const;
  // Throws GrammarFormatError for a missing count or a value of the wrong type.
  static GrammarDailyResultArgs fromJson(const nlohmann::json& j);
  static GrammarDailyResultArgs fromJson(const nlohmann::ordered_json& j);
  bool operator==(const GrammarDailyResultArgs&) const = default;
};

}  // namespace sorvani::app
