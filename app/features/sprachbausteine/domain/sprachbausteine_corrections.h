#pragma once
// Sprachbausteine attempts are corrected on the device: one row per gap, the score and the
// remark, and the arguments of the result page.

#include <map>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"
#include "app/models/correction_item.h"

namespace sorvani::app {

using SprachbausteineAnswers = std::map<std::string, std::string>;  // gap id -> chosen id

// One row per gap id, in the order of the list.
std::vector<SprachbausteineCorrectionItem> buildSprachbausteineCorrections(const SprachbausteineAnswers& answers,
                                                                           const AppLocalizations& l10n,
                                                                           const LuckentextTeil& teil);

// Gaps (one per id) whose answer is present, not empty and the gap's correct answer id.
int sprachbausteineScoreForTeil(const LuckentextTeil& teil, const SprachbausteineAnswers& answers);
// The gaps a learner answers: one per id.
int sprachbausteineGapCount(const LuckentextTeil& teil);
int sprachbausteineScorePercent(int correct, int total);
std::string sprachbausteineSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total);

using SprachbausteineResultArgs = CorrectedResultArgs<SprachbausteineCorrectionItem>;

}  // namespace sorvani::app
