#pragma once
// One round of the vocabulary quiz: up to ten multiple-choice questions from the words of
// the week, each word asked in several ways, distractors from the other words.

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/features/vocab/domain/vocab_entities.h"

namespace sorvani::app {

enum class VocabQuestionKind {
  meaningOfWord,
  wordOfMeaning,
  article,
  plural,
  auxiliary,
  partizip,
  governedCase,
  comparative,
  cloze
};
const char* vocabQuestionKindName(VocabQuestionKind kind);

struct VocabQuestion {
  VocabEntry entry;
  VocabQuestionKind kind = VocabQuestionKind::meaningOfWord;
  std::string prompt;
  std::optional<std::string> sentence;
  std::vector<std::string> options;
  int correctIndex = 0;

  const std::string& correctAnswer() const { return options.at(static_cast<std::size_t>(correctIndex)); }
  bool operator==(const VocabQuestion&) const = default;
};

using VocabCaseLabelFn = std::function<std::string(const std::string& caseCode)>;

struct VocabQuizGenerator {
  static constexpr std::size_t kMaxQuestions = 10;
  static constexpr std::size_t kMaxDistractors = 3;
  static constexpr std::size_t kMinDistractors = 2;

  // `random` is the one random source of the round (seed it for a repeatable round).
  static std::vector<VocabQuestion> generate(const std::set<std::string>& playedIds, const VocabCaseLabelFn& caseLabel,
                                             const std::vector<VocabEntry>& allEntries, std::mt19937& random,
                                             const std::vector<VocabEntry>& pool);

  // Values derived from an entry, shared with the screens.
  static std::optional<std::string> meaningOf(const VocabEntry& entry);
  static std::string displayFormOf(const VocabEntry& entry);
};

std::string vocabQuestionAskLabel(const AppLocalizations& texts, VocabQuestionKind kind);
std::string vocabQuestionSummary(const AppLocalizations& texts, const VocabQuestion& question);

}  // namespace sorvani::app
