#pragma once
// The speaking module's records: the exam parts as the server lists them, their cards, the
// evaluation the server returns for a transcript, and what the result page shows of it.

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"

namespace sorvani::app {

// A field of the wrong kind in a record read from outside.
struct SpeakingFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SpeakingExerciseType {
  std::string id;
  std::string title;
  std::string subtitle;
  std::string imagePath;
  int progress = 0;
  int part = 1;
  int durationMinutes = 0;
  std::optional<std::string> topicTitle;
  std::optional<std::string> topicDescription;
  std::optional<std::vector<std::string>> topicPoints;  // never empty
  std::optional<std::string> examImagePath;
  int prepDurationSeconds = 300;

  // Throws SpeakingFormatError on a field of the wrong kind.
  static SpeakingExerciseType fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const SpeakingExerciseType&) const = default;
};

struct SpeakingSessionConfig {
  std::string typeId;
  bool timed = false;
  bool operator==(const SpeakingSessionConfig&) const = default;
};

// Cards of the hub and the exams catalogue.
std::string speakingCardTitle(const SpeakingExerciseType& type);
ExerciseType exerciseTypeFromSpeaking(const SpeakingExerciseType& type);
std::vector<ExerciseType> exerciseTypesFromSpeaking(const std::vector<SpeakingExerciseType>& types);
// Parts 1..3 use the app's own pictures.
SpeakingExerciseType speakingTypeWithImageFallback(SpeakingExerciseType type);

// A part id as a whole number (leading/trailing blanks not allowed), or none.
std::optional<long long> speakingParseInt(const std::string& text);
// The part number sent to the server: the id as a number, else 1.
int speakingTeilNumber(const std::string& typeId);

// ---- evaluation ----

struct SpeakingEvaluationScores {
  int grammar = 0;
  int vocabulary = 0;
  int coherence = 0;
  int overall = 0;
  bool operator==(const SpeakingEvaluationScores&) const = default;
  nlohmann::ordered_json toJson() const;
};

struct EvaluationCorrection {
  std::string original;
  std::string corrected;
  std::optional<std::string> explanation;
  std::optional<std::string> errorType;
  bool operator==(const EvaluationCorrection&) const = default;
  nlohmann::ordered_json toJson() const;
};

struct EvaluationResult {
  std::string evaluationText;
  SpeakingEvaluationScores scores;
  std::vector<EvaluationCorrection> corrections;
  std::string strengths;
  std::string areasForImprovement;
  bool operator==(const EvaluationResult&) const = default;
  nlohmann::ordered_json toJson() const;
};

struct SpeakingEvaluationMapper {
  // Throws SpeakingFormatError on a value of the wrong kind in a key it reads.
  static EvaluationResult fromJson(const nlohmann::json& j);
};

// Whether an evaluation answer carries scores at all (an answer without them is refused
// rather than stored as a 0 % attempt).
bool speakingAnswerHasScores(const nlohmann::json& j);

// The body of an evaluation request, keys in the server's order.
nlohmann::ordered_json speakingEvaluateBody(int teilNumber, const std::string& transcript, const std::string& attemptId,
                                            int durationSeconds);

struct SpeakingPendingEvaluation {
  std::string typeId;
  EvaluationResult result;
  int durationSeconds = 0;
  bool operator==(const SpeakingPendingEvaluation&) const = default;
};

int clampPercent(int v);

// What the shared result view shows of an evaluation: the same fields as a writing
// correction record, so that both modules read alike.
struct SpeakingEvaluationDisplay {
  std::string attemptId;
  std::string exerciseId;
  std::string status;
  int score = 0;
  std::optional<std::string> correctedText;  // the narrative
  std::vector<EvaluationCorrection> corrections;
  std::optional<int> durationSeconds;
  bool operator==(const SpeakingEvaluationDisplay&) const = default;
};

struct SpeakingEvaluationDisplayMapper {
  static SpeakingEvaluationDisplay toWritingResult(const SpeakingPendingEvaluation& pending);
};

struct SpeakingAttemptFactory {
  static std::string stableIdFor(const std::string& typeId);
  static ExerciseAttempt fromPending(const SpeakingPendingEvaluation& pending);
  static std::vector<ExerciseAttempt> merge(const std::vector<ExerciseAttempt>& attempts);
  static std::vector<ExerciseAttempt> forResultPage(const std::optional<SpeakingPendingEvaluation>& pending,
                                                    const std::string& typeId);
};

std::string speakingNowIso();
std::string speakingTrim(const std::string& s);

}  // namespace sorvani::app
