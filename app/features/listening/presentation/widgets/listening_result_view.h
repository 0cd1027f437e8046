#pragma once
// The listening result: the practice result view with the listening correction (each question
// with its review chip).

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/listening/data/listening_exercise_payload.h"
#include "app/ui/widgets/zr_practice_result_view.h"

namespace sorvani::app {

using ListeningResultTab = PracticeResultTab;

struct ListeningResultViewProps {
  int scorePercent = 0;
  int correctCount = 0;
  int totalCount = 0;
  int durationSeconds = 0;
  std::string remark;
  int passThreshold = 60;
  std::vector<ListeningQuestion> questions;
  ListeningAnswers answers;
  ListeningAnswers answerKey;
  std::vector<ExerciseAttempt> attempts;
  std::function<void()> onRetry, onCorrectionOpened, onLeave, onOpenTips;
  ListeningResultTab initialTab = ListeningResultTab::verdict;
};

// Whether a correction row counts as correct (its border is neutral).
bool listeningCorrectionRowCorrect(const ListeningQuestion& q, const ListeningAnswers& answers,
                                   const ListeningAnswers& answerKey);

class ListeningResultView : public PracticeResultView {
 public:
  explicit ListeningResultView(ListeningResultViewProps props);
};

}  // namespace sorvani::app
