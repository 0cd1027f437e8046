#pragma once
// Reading attempts are corrected on the device: one row per item of the part, and the
// score, remark and counts of the saved attempt.

#include <map>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/features/reading/domain/reading_exercise_payload.h"
#include "app/models/correction_item.h"

namespace sorvani::app {

using ReadingAnswers = std::map<std::string, std::string>;

// One row per item of the slot `teilId`, in the part's order; empty without such a slot.
std::vector<ReadingCorrectionItem> buildReadingCorrections(const ReadingAnswers& answers, const AppLocalizations& l10n,
                                                           const ReadingExercisePayload& payload,
                                                           const std::string& teilId);

// A trimmed prompt longer than `maxUnits` UTF-16 units cut to at most that many units
// (never inside a surrogate pair) followed by "…".
std::string readingShortenPrompt(const std::string& trimmed, std::size_t maxUnits = 80);

struct ReadingScore {
  int correct = 0;
  int total = 0;
};
// Counts against the part's key; an item without a key entry counts in the total only.
ReadingScore scoreReadingSlot(const ReadingTeilSlot& slot, const ReadingAnswers& answers);

// 0 without items, else 100 * correct / total rounded half away from zero, clamped.
int readingScorePercent(int correct, int total);
std::string lesenSyntheticScoreRemark(const AppLocalizations& l10n, int correct, int total);

}  // namespace sorvani::app
