#include "app/features/sprachbausteine/domain/sprachbausteine_corrections.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace sorvani::app {

namespace {

// The gaps as the learner answers them: one per id (the text shows a gap once, and the
// answer is kept by its id), so a list that names a gap again adds no row and no point.
template <class F>
void forEachDistinctGap(const LuckentextTeil& teil, F&& f) {
  std::unordered_set<std::string> seen;
  for (const auto& gap : teil.gaps)
    if (gap.id.empty() || seen.insert(gap.id).second) f(gap);
}

}  // namespace

std::vector<SprachbausteineCorrectionItem> buildSprachbausteineCorrections(const SprachbausteineAnswers& answers,
                                                                           const AppLocalizations& l10n,
                                                                           const LuckentextTeil& teil) {
  std::vector<SprachbausteineCorrectionItem> out;
  const std::string noAnswer = l10n.text("sprachbausteineNoAnswer");
  int n = 0;
  forEachDistinctGap(teil, [&](const LuckentextGap& gap) {
    ++n;
    auto choices = luckentextChoicesFor(gap, teil.wordBank);
    std::optional<std::string> chosenId;
    if (auto it = answers.find(gap.id); it != answers.end()) chosenId = it->second;
    auto chosen = luckentextSelectedAnswerText(chosenId, choices, teil.wordBank);
    std::string expected = luckentextCorrectAnswerText(gap, choices, teil.wordBank);
    SprachbausteineCorrectionItem row;
    row.prompt = l10n.format("sprachbausteineGapPrompt", {{"n", n}});
    row.userAnswerLabel = chosen && !chosen->empty() ? *chosen : noAnswer;
    row.expectedAnswerLabel = expected.empty() ? noAnswer : expected;
    row.isCorrect = isLuckentextGapCorrect(gap, chosenId);
    out.push_back(std::move(row));
  });
  return out;
}

int sprachbausteineScoreForTeil(const LuckentextTeil& teil, const SprachbausteineAnswers& answers) {
  int c = 0;
  forEachDistinctGap(teil, [&](const LuckentextGap& gap) {
    auto it = answers.find(gap.id);
    if (it != answers.end() && isLuckentextGapCorrect(gap, it->second)) ++c;
  });
  return c;
}

int sprachbausteineGapCount(const LuckentextTeil& teil) {
  int n = 0;
  forEachDistinctGap(teil, [&](const LuckentextGap&) { ++n; });
  return n;
}

int sprachbausteineScorePercent(int correct, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::clamp<double>(std::round(100.0 * correct / total), 0, 100));
}

std::string sprachbausteineSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total) {
  if (total < 1) return l10n.text("sprachbausteineRemarkNothing");
  if (correct < 1) return l10n.text("sprachbausteineRemarkNone");
  double r = static_cast<double>(correct) / total;
  if (r < 0.35) return l10n.text("sprachbausteineRemarkWeak");
  if (r < 0.55) return l10n.text("sprachbausteineRemarkProgress");
  if (r < 0.75) return l10n.text("sprachbausteineRemarkSolid");
  if (r >= 1.0) return l10n.text("sprachbausteineRemarkFull");
  return l10n.text("sprachbausteineRemarkStrong");
}

}  // namespace sorvani::app
