#pragma once
// The listening module's records and their JSON forms: the content of one part, its
// questions and options, the play grant of a recording, the answer of the submit call and
// the wrapper of the part list. Readers treat a missing key and null alike, give "" and 0
// for missing texts and numbers, and fail with ModelFormatError for a value of the wrong kind.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/features/listening/data/listening_attempts_local_storage.h"
#include "app/models/exercise_type.h"
#include "app/models/model_json.h"

namespace sorvani::app {

using ListeningAnswers = std::map<std::string, std::string>;
using ListeningClock = std::chrono::system_clock;

// The normal form of an answer text: "+" for the true marks, "-" for the false marks, else
// the trimmed text with its case kept (option ids compare case-sensitively).
std::string normalizeListeningAnswer(std::string_view answer);

struct ListeningAnswerOption {
  std::string id;
  std::string label;

  static ListeningAnswerOption fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const ListeningAnswerOption&) const = default;
};

struct ListeningQuestion {
  std::string id;
  std::string prompt;
  // Empty: a true/false statement, answered with the two plus/minus options.
  std::vector<ListeningAnswerOption> options;

  static ListeningQuestion fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  bool operator==(const ListeningQuestion&) const = default;
};

struct ListeningExercisePayload {
  std::string contentRevision;
  std::string audioId;
  std::string imagePath;
  std::vector<ListeningQuestion> questions;
  int durationMinutes = 0;  // below 1: not set by the payload
  int playsAllowed = 0;     // below 1: not set by the payload

  static ListeningExercisePayload fromJson(const nlohmann::json& j);
  // Exactly six keys, camel case only; reads back to an equal record.
  nlohmann::ordered_json toJson() const;
  bool operator==(const ListeningExercisePayload&) const = default;
};

struct ListeningAudioPlay {
  std::string audioId;
  std::string url;
  int playsRemaining = 0;
  std::optional<ListeningClock::time_point> expiresAt;  // none: never expires

  static ListeningAudioPlay fromJson(const nlohmann::json& j);
  // An expiry equal to `now` counts as expired.
  bool isExpired(ListeningClock::time_point now = ListeningClock::now()) const;
  bool operator==(const ListeningAudioPlay&) const = default;
};

struct ListeningSubmitResult {
  ListeningAnswers answerKey;  // values normalised
  std::optional<int> score;
  std::optional<std::string> attemptId;

  static ListeningSubmitResult fromJson(const nlohmann::json& j);
  bool operator==(const ListeningSubmitResult&) const = default;
};

struct ListeningExerciseTypesResult {
  std::vector<ExerciseType> types;
  bool operator==(const ListeningExerciseTypesResult&) const = default;
};

// Only an attempt stored with both the answers and the answer key can show its correction.
bool listeningHasCorrige(const ListeningAttemptDetail& detail);

// An ISO-8601 date-time or bare date (local midnight), read by the app's shared reader;
// none when the text does not parse as one.
std::optional<ListeningClock::time_point> parseListeningIsoInstant(const std::string& text);
// `t` in UTC as ISO-8601 text with milliseconds ("2025-03-01T14:30:00.000Z").
std::string listeningIsoUtc(ListeningClock::time_point t);

}  // namespace sorvani::app
