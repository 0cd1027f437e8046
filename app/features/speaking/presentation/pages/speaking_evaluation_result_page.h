#pragma once
// The result of a spoken answer: the score, the examiner's remark, the corrections and the
// part's history.

#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_models.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class PracticeResultView;

class SpeakingEvaluationResultPage : public Gtk::ScrolledWindow {
 public:
  SpeakingEvaluationResultPage(container::Container& c, std::string typeId);

 private:
  std::vector<ExerciseAttempt> attempts();
  Gtk::Widget* buildCorrection(const SpeakingEvaluationDisplay& d, const SpeakingEvaluationScores& scores);
  void render();

  container::Container& c_;
  std::string typeId_;
  Gtk::Box* holder_ = nullptr;
  PracticeResultView* view_ = nullptr;
};

}  // namespace sorvani::app
