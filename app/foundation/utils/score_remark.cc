/*
 * Turns a count of right answers into a percentage and into a localised remark.
 */
#include "app/foundation/utils/score_remark.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

int scorePercentOf(int correct, int total) {
  if (total < 1) return 0;
  // 2 of 3 gives 66.67 and so 67; the clamp catches a count below zero or above the total.
  return static_cast<int>(std::clamp<double>(std::round(100.0 * correct / total), 0, 100));
}

std::string scoreRemark(const AppLocalizations& l10n, const std::string& prefix, int correct, int total,
                        ScoreRemarkBounds bounds) {
  if (total < 1) return l10n.text(prefix + "Nothing");
  if (correct < 1) return l10n.text(prefix + "None");
  const double r = static_cast<double>(correct) / total;
  // Tested in turn, so the bounds must ascend. With 0.4, 0.6 and 0.8, 3 of 5 is not below 0.6 and
  // reads as Solid.
  if (r < bounds.weak) return l10n.text(prefix + "Weak");
  if (r < bounds.progress) return l10n.text(prefix + "Progress");
  if (r < bounds.solid) return l10n.text(prefix + "Solid");
  if (r >= 1.0) return l10n.text(prefix + "Full");
  return l10n.text(prefix + "Strong");
}

}  // namespace sorvani::app
