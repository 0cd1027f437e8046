/*
 * Turns a part's gaps and the learner's answers into result rows, a score and a gap total. All
 * three walk the gaps through forEachDistinctGap and judge by isLuckentextGapCorrect where
 * correctness matters, so rows, points and total agree with each other.
 */
#include "app/features/sprachbausteine/domain/sprachbausteine_corrections.h"

#include <unordered_set>

#include "app/foundation/utils/score_remark.h"

namespace sorvani::app {

namespace {

// The gaps as the learner answers them: one per id (the text shows a gap once, and the
// answer is kept by its id), so a list that names a gap again adds no row and no point.
template <class F>
void forEachDistinctGap(const LuckentextTeil& teil, F&& f) {
  // Gaps without an id are passed on each time, as nothing tells them apart: the ids "1", "1", "",
  // "" lead to three calls.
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
    // Rows are numbered by position, not by id: gaps "21" and "22" appear as 1 and 2.
    ++n;
    auto choices = luckentextChoicesFor(gap, teil.wordBank);
    std::optional<std::string> chosenId;
    if (auto it = answers.find(gap.id); it != answers.end()) chosenId = it->second;
    auto chosen = luckentextSelectedAnswerText(chosenId, choices, teil.wordBank);
    std::string expected = luckentextCorrectAnswerText(gap, choices, teil.wordBank);
    SprachbausteineCorrectionItem row;
    row.prompt = l10n.format("sprachbausteineGapPrompt", {{"n", n}});
    // A chosen id that matches no choice and no word also shows the "no answer" label, just like a
    // skipped gap.
    row.userAnswerLabel = chosen && !chosen->empty() ? *chosen : noAnswer;
    row.expectedAnswerLabel = expected.empty() ? noAnswer : expected;
    // Judged by id and not by the labels above, so two choices with the same text stay distinct.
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

// Must use the same walk as the score. With ten entries of which one repeats an id, the total is
// 9, and full marks stay reachable.
int sprachbausteineGapCount(const LuckentextTeil& teil) {
  int n = 0;
  forEachDistinctGap(teil, [&](const LuckentextGap&) { ++n; });
  return n;
}

int sprachbausteineScorePercent(int correct, int total) { return scorePercentOf(correct, total); }

std::string sprachbausteineSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total) {
  return scoreRemark(l10n, "sprachbausteineRemark", correct, total, {.weak = 0.35, .progress = 0.55, .solid = 0.75});
}

}  // namespace sorvani::app
