#pragma once
// The result view of reading: the practice result view with a correction tab that lists
// prepared correction rows. It also shows the grammar daily results and the vocabulary quiz
// result (with its own retry label).
//
//   ReadingResultViewProps p;
//   p.scorePercent = 80; p.correctCount = 4; p.totalCount = 5; p.durationSeconds = 300;
//   p.remark = "..."; p.corrections = rows; p.attempts = attemptsOfThePart;
//   p.onRetry = ...; p.onLeave = ...; p.onOpenTips = ...;   // tips optional
//   p.retryLabel = "10 neue Fragen";                          // optional
//   auto* view = Gtk::make_managed<ReadingResultView>(std::move(p));
//   view->setAttempts(loaded);                                // once the list has loaded

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/models/correction_item.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/widgets/zr_practice_result_view.h"

namespace sorvani::app {

enum class ReadingResultTab { verdict, correction, progress };

struct ReadingResultViewProps {
  int scorePercent = 0;
  int correctCount = 0;
  int totalCount = 0;
  int durationSeconds = 0;
  std::string remark;
  int passThreshold = 60;
  std::vector<ReadingCorrectionItem> corrections;
  std::vector<ExerciseAttempt> attempts;
  std::function<void()> onRetry;
  std::function<void()> onCorrectionOpened;
  std::function<void()> onLeave;
  std::function<void()> onOpenTips;  // none: no tips button
  std::optional<std::string> retryLabel;
  ReadingResultTab initialTab = ReadingResultTab::verdict;
};

class ReadingResultView : public PracticeResultView {
 public:
  explicit ReadingResultView(ReadingResultViewProps props);
};

}  // namespace sorvani::app
