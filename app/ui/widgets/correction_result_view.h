#pragma once
// The result view of a part whose correction is a list of rows (what was asked, the
// learner's answer, the expected one): the practice result view with a correction tab that
// lists them. Reading, Sprachbausteine, the grammar daily results and the vocabulary quiz
// (with its own retry label) show it.
//
//   CorrectionResultViewProps p;
//   p.scorePercent = 80; p.correctCount = 4; p.totalCount = 5; p.durationSeconds = 300;
//   p.remark = "..."; p.corrections = correctionRows(items); p.attempts = attemptsOfThePart;
//   p.onRetry = ...; p.onLeave = ...; p.onOpenTips = ...;   // tips optional
//   p.retryLabel = "10 neue Fragen";                          // optional
//   auto* view = Gtk::make_managed<CorrectionResultView>(std::move(p));
//   view->setAttempts(loaded);                                // once the list has loaded

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

#include "app/models/correction_item.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/widgets/zr_practice_result_view.h"

namespace sorvani::app {

struct CorrectionResultViewProps {
  int scorePercent = 0;
  int correctCount = 0;
  int totalCount = 0;
  int durationSeconds = 0;
  std::string remark;
  int passThreshold = 60;
  std::vector<CorrectionRowFields> corrections;
  std::vector<ExerciseAttempt> attempts;
  std::function<void()> onRetry;
  std::function<void()> onCorrectionOpened;
  std::function<void()> onLeave;
  std::function<void()> onOpenTips;  // none: no tips button
  std::optional<std::string> retryLabel;
  PracticeResultTab initialTab = PracticeResultTab::verdict;
  // The correction tab's text when there are no rows.
  std::string noRowsKey = "resultViewNoProgress";
  // The widget's name; the default is the one reading gave it, which grammar and
  // vocabulary share.
  std::string name = "reading-result-view";
};

// The rows of any of the correction item types.
template <class Item>
std::vector<CorrectionRowFields> correctionRows(const std::vector<Item>& items) {
  return std::vector<CorrectionRowFields>(items.begin(), items.end());
}

class CorrectionResultView : public PracticeResultView {
 public:
  explicit CorrectionResultView(CorrectionResultViewProps props);
};

}  // namespace sorvani::app
