#pragma once
// The outcome of one quiz round in the shared reading result view: verdict against the
// pass line, the corrections and the history of rounds. The page answers true for
// "10 new questions", nothing otherwise.

#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/models/correction_item.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/widgets/correction_result_view.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct VocabQuizCorrection {
  std::string summary;
  std::string userAnswer;
  std::string correctAnswer;
  bool isCorrect = false;
  bool operator==(const VocabQuizCorrection&) const = default;
};

struct VocabQuizResultArgs {
  int scorePercent = 0;
  int correct = 0;
  int total = 0;
  int durationSeconds = 0;
  std::string remark;
  std::vector<VocabQuizCorrection> corrections;
  bool operator==(const VocabQuizResultArgs&) const = default;
};

// The round's corrections as the rows of the shared result view, in the order asked.
std::vector<ReadingCorrectionItem> vocabQuizCorrectionItems(const std::vector<VocabQuizCorrection>& corrections);

class VocabQuizResultPage : public Gtk::Bin {
 public:
  VocabQuizResultPage(container::Container& c, VocabQuizResultArgs args);
  ~VocabQuizResultPage() override;
  CorrectionResultView& view() { return *view_; }

 private:
  container::Container& c_;
  VocabQuizResultArgs args_;
  CorrectionResultView* view_ = nullptr;
  async::Subscription sub_;
};

}  // namespace sorvani::app
