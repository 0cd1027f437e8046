#pragma once
// The result view of Sprachbausteine: the practice result view with a correction tab that
// lists the gaps' correction rows.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/models/correction_item.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/widgets/zr_practice_result_view.h"

namespace sorvani::app {

enum class SprachbausteineResultTab { verdict, correction, progress };

struct SprachbausteineResultViewProps {
  int scorePercent = 0;
  int correctCount = 0;
  int totalCount = 0;
  int durationSeconds = 0;
  std::string remark;
  int passThreshold = 60;
  std::vector<SprachbausteineCorrectionItem> corrections;
  std::vector<ExerciseAttempt> attempts;
  std::function<void()> onRetry;
  std::function<void()> onCorrectionOpened;
  std::function<void()> onLeave;
  std::function<void()> onOpenTips;
  SprachbausteineResultTab initialTab = SprachbausteineResultTab::verdict;
};

class SprachbausteineResultView : public PracticeResultView {
 public:
  explicit SprachbausteineResultView(SprachbausteineResultViewProps props);
};

}  // namespace sorvani::app
