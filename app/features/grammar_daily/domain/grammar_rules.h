#pragma once
// The rules of the grammar levels and answers, free of storage and network: level numbers,
// difficulties and the unlock and resume rules, the explanation completion from the day's
// rule, the grading of one answer (trimmed, full Unicode lower case), the local result of
// a session whose submission failed, the merged session history and the day key.

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/features/grammar_daily/domain/grammar_models.h"
#include "app/models/exercise_attempt.h"

namespace sorvani::app {

namespace grammar_text {
// Unicode white space (and U+FEFF) removed at both ends.
std::string trim(std::string_view s);
bool isBlank(std::string_view s);
// Full Unicode lower case (root locale): "İ" becomes "i̇", "ẞ" becomes "ß".
std::string lower(std::string_view s);
// Upper case for the day label ("Tag 12" -> "TAG 12").
std::string upper(std::string_view s);
// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view s);
}  // namespace grammar_text

// The level id read as a decimal whole number; 1 when it is not one.
long long grammarLevelNumber(const std::string& levelId);
// "1" easy, "2" medium, "3" hard, anything else easy.
std::string grammarDifficultyForLevel(const std::string& levelId);
// "easy" "1", "medium" "2", "hard" "3", else none.
std::optional<std::string> grammarLevelForDifficulty(const std::string& difficulty);

bool isLevelUnlocked(const std::string& levelId, const std::set<std::string>& completed);
std::string resumeQcmLevelIdFromCompleted(const std::set<std::string>& completed);

// One level of the levels page: closed or open, the one to go on with, its progress (100
// once completed, else the stored percentage).
struct GrammarLevelState {
  std::string id;
  bool locked = false;
  bool resume = false;
  int progress = 0;
};
std::vector<GrammarLevelState> grammarLevelStates(const std::vector<GrammarPracticeLevel>& levels,
                                                  const std::set<std::string>& completed,
                                                  const std::vector<int>& storedProgress);

// An explanation cut off with an ellipsis (or equal to a rule without its Markdown) is
// replaced by the whole rule, Markdown kept.
std::string completeGrammarExplanation(const std::string& explanation, const std::vector<std::string>& rules);
// The same for many explanations: each rule is normalised once (a rule of thousands of
// characters normalised again for each of thousands of exercises held the loop for minutes).
void completeGrammarExplanations(std::vector<std::string*> explanations, const std::vector<std::string>& rules);
// The rule without heading marks, bold marks and table rows, white space collapsed.
std::string normaliseGrammarRule(const std::string& rule);
// Whether an exercise list holds an explanation worth completing (>= 80 units, one line).
bool hasCompletableExplanation(const std::vector<GrammarDailyExercise>& exercises);

// Trimmed, lower-cased equality.
bool grammarAnswersMatch(const std::string& given, const std::string& expected);
GrammarSubmitResult gradeQcmAnswer(const std::string& answer, const GrammarDailyExercise& exercise);

// The score of a session graded on the device: answers in answering order.
GrammarPracticeSubmitResult localGrammarSessionResult(const std::vector<std::pair<std::string, std::string>>& answers,
                                                      const std::vector<GrammarDailyExercise>& pool,
                                                      std::size_t exerciseCount);

// Server sessions, then local ones replacing those of the same id; newest date first.
std::vector<ExerciseAttempt> mergeGrammarSessions(const std::vector<ExerciseAttempt>& server,
                                                  const std::vector<ExerciseAttempt>& local);
// By date text, descending; an absent date sorts last.
void sortAttemptsNewestFirst(std::vector<ExerciseAttempt>& list);

// round(correct / total x 100), halves away from zero; total below 1 counts as 1.
int grammarScorePercent(int correct, int total);

// The device's local date, "YYYY-MM-DD".
std::string grammarCalendarDate(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The multiple-choice track's page headline: the topic title trimmed, else the fallback.
std::string qcmLevelsPageTitle(const std::string& fallback, const std::optional<std::string>& topicTitle);

// A prompt split at every "___" (a prompt without one is one part).
std::vector<std::string> splitGrammarPrompt(const std::string& prompt);
// The back face's explanation: trimmed; on one line, " - " becomes a Markdown list.
std::string grammarBackFaceExplanation(const std::string& explanation);

}  // namespace sorvani::app
