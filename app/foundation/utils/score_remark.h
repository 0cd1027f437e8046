#pragma once
// The score and remark of a part corrected on the device.

#include <string>

#include "app/l10n/app_localizations.h"

namespace sorvani::app {

// `correct` of `total` in percent, rounded and clamped to 0..100; 0 without items.
int scorePercentOf(int correct, int total);

// The share of right answers below which a remark is weak, shows progress or is solid.
struct ScoreRemarkBounds {
  double weak = 0;
  double progress = 0;
  double solid = 0;
};

// The text of `<prefix>Nothing` (nothing to grade), `None` (none right), `Weak`, `Progress`,
// `Solid` (below the bounds), `Full` (all right) or else `Strong`.
std::string scoreRemark(const AppLocalizations& l10n, const std::string& prefix, int correct, int total,
                        ScoreRemarkBounds bounds);

}  // namespace sorvani::app
