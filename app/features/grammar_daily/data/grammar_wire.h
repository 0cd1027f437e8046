#pragma once
// Readers of the back end's grammar answers. Lenient by field (every field has a fallback);
// a non-numeric integer field or a non-object where an object belongs throws
// GrammarFormatError, which fails the whole call.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/grammar_daily/domain/grammar_models.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/http/types.h"

namespace sorvani::app::grammar_wire {

using Json = http::Json;

// As text: absent or null gives none; a text as it is; other values their text form.
std::optional<std::string> asText(const Json& object, const char* key);
// As integer: absent or null gives none; a number truncated; anything else throws.
std::optional<std::int64_t> asInteger(const Json& object, const char* key);

std::string optionDisplayText(const Json& option);
std::optional<std::vector<std::string>> parseOptions(const Json& value);
std::map<std::string, std::string> parseOptionIdToContent(const Json& value);
GrammarExerciseKind kindFromJson(const Json* value, bool hasOptions);

GrammarDailyTopic topicFromOfTheDayJson(const Json& answer);
GrammarDailyExercise exerciseFromOfTheDayJson(const Json& item);
GrammarDailyExercise exerciseFromPracticeJson(const Json& item);

struct ExercisesOfTheDay {
  std::vector<GrammarDailyExercise> exercises;
  std::optional<std::string> topicId;
};
ExercisesOfTheDay exercisesOfTheDayFromJson(const Json& answer);
std::vector<GrammarDailyExercise> practiceExercisesFromJson(const Json& answer);
// None when `levels` is not a non-empty list (the caller falls back to the defaults).
std::optional<std::vector<GrammarPracticeLevel>> levelsFromJson(const Json& answer);

GrammarPracticeSubmitResult submitResultFromJson(const Json& answer);
// `nowIso` stands for a session without a date.
ExerciseAttempt attemptFromPracticeSession(const Json& session, const std::string& nowIso);
std::vector<ExerciseAttempt> sessionsFromJson(const Json& answer, const std::string& nowIso);
std::optional<GrammarDailyResultArgs> sessionResultFromJson(const Json& answer, const std::string& attemptId);

// The practice submit body: answers, difficulty, durationSeconds, attemptId (when not empty).
Json practiceSubmitBody(const std::vector<std::pair<std::string, std::string>>& answers, const std::string& difficulty,
                        std::int64_t durationSeconds, const std::string& attemptId);

}  // namespace sorvani::app::grammar_wire
