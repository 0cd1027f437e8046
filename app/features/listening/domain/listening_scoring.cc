/*
 * Grades listening answers and derives what the screens show from them: count, percentage, remark,
 * prompt and identity of a loaded exercise. Comparison rests on normalizeListeningAnswer, applied
 * to both sides, and the count feeds the percentage and the remark. Nothing here keeps state, so
 * the functions can be called in any order.
 */
#include "app/features/listening/domain/listening_scoring.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sorvani::app {

bool isListeningAnswerCorrect(const std::string& expected, const std::string& given) {
  return normalizeListeningAnswer(expected) == normalizeListeningAnswer(given);
}

// Walks the key, so an unanswered question simply adds nothing. With the key {1:+, 2:-, 9:+}, the
// answers {1:+, 9:+} and questions 1 and 2, id 9 is skipped and the count is 1. A null `questions`
// lifts the filter, whereas an empty list lets no entry count.
int listeningCorrectCount(const ListeningAnswers& answerKey, const ListeningAnswers& answers,
                          const std::vector<ListeningQuestion>* questions) {
  std::set<std::string> asked;
  if (questions) {
    for (const auto& q : *questions) asked.insert(q.id);
  }
  int count = 0;
  for (const auto& [id, expected] : answerKey) {
    if (questions && !asked.count(id)) continue;
    auto it = answers.find(id);
    if (it == answers.end()) continue;
    if (isListeningAnswerCorrect(expected, it->second)) ++count;
  }
  return count;
}

// 5 of 8 is 62.5 and gives 63. An exercise without questions gives 0 instead of dividing by zero.
int listeningScorePercent(int correct, int total) {
  if (total <= 0) return 0;
  double pct = std::round(100.0 * correct / total);  // halves away from zero
  return static_cast<int>(std::clamp(pct, 0.0, 100.0));
}

std::string listeningSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total) {
  if (total < 1) return l10n.text("listeningRemarkNothingToGrade");
  if (correct < 1) return l10n.text("listeningRemarkNoneCorrect");
  double ratio = static_cast<double>(correct) / total;
  // The bounds are exclusive at the top: 1 of 3 (0.33) is low, 11 of 20 (0.55) is already solid.
  // What remains after the full-marks test is 0.75 up to just below 1.
  if (ratio < 0.35) return l10n.text("listeningRemarkLow");
  if (ratio < 0.55) return l10n.text("listeningRemarkGoodProgress");
  if (ratio < 0.75) return l10n.text("listeningRemarkSolid");
  if (ratio >= 1.0) return l10n.text("listeningRemarkFullMarks");
  return l10n.text("listeningRemarkVeryGood");
}

ListeningAnswers listeningAnswersForApi(const ListeningAnswers& answers) {
  ListeningAnswers out;
  for (const auto& [id, a] : answers) out[id] = normalizeListeningAnswer(a);
  return out;
}

std::vector<ListeningAnswerOption> defaultListeningPlusMinusOptions(const std::string& minusLabel,
                                                                    const std::string& plusLabel) {
  return {{"+", plusLabel}, {"-", minusLabel}};
}

// The first type with this id decides. If its prompt is blank the answer is none, and later
// entries are not looked at.
std::optional<std::string> listeningTeilPromptFor(const ListeningExerciseTypesResult& result,
                                                  const std::string& teilId) {
  for (const auto& t : result.types) {
    if (t.id != teilId) continue;
    auto b = t.prompt.find_first_not_of(" \t\n\r\f\v");
    if (b == std::string::npos) return std::nullopt;
    auto e = t.prompt.find_last_not_of(" \t\n\r\f\v");
    return t.prompt.substr(b, e - b + 1);
  }
  return std::nullopt;
}

// The ending keeps a tour sample and a live exercise apart even when audio and revision agree, as
// in "a1-r2-live" and "a1-r2-tour".
std::string listeningExerciseLoadedBodyKey(const std::string& audioId, const std::string& contentRevision, bool live) {
  return audioId + "-" + contentRevision + "-" + (live ? "live" : "tour");
}

bool listeningSourceAllowsReplayWithoutReissue(const std::optional<ListeningAudioPlay>& grant,
                                               const ListeningPlayableSource& source, ListeningClock::time_point now) {
  if (source.kind == ListeningPlayableKind::file) return true;
  return grant && !grant->isExpired(now);
}

}  // namespace sorvani::app
