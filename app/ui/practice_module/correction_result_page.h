#pragma once
// The result page of a part corrected in rows (reading, Sprachbausteine): the score, the
// rows and the part's history, with retry, leave and tips through the module's template.

#include <string>
#include <vector>

#include <gtkmm/scrolledwindow.h>

#include "app/models/correction_item.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/practice_module/practice_module.h"
#include "app/ui/widgets/correction_result_view.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class CorrectionResultPage : public Gtk::ScrolledWindow {
 public:
  // name: the page's widget name; view: the view's own names and texts (the numbers and rows
  // come from `args`); attempts: the part's history.
  template <class Correction>
  CorrectionResultPage(container::Container& c, const std::string& name, const PracticeModuleDescriptor& module,
                       const CorrectedResultArgs<Correction>& args, CorrectionResultViewProps view,
                       const container::FutureProvider<std::vector<ExerciseAttempt>>& attempts)
      : CorrectionResultPage(c, name, module, args.type, args.timed, withNumbers(std::move(view), args), attempts) {}

  CorrectionResultView& view() { return *view_; }

 private:
  CorrectionResultPage(container::Container& c, const std::string& name, const PracticeModuleDescriptor& module,
                       const std::string& type, bool timed, CorrectionResultViewProps view,
                       const container::FutureProvider<std::vector<ExerciseAttempt>>& attempts);

  template <class Correction>
  static CorrectionResultViewProps withNumbers(CorrectionResultViewProps p, const CorrectedResultArgs<Correction>& a) {
    p.scorePercent = a.scorePercent;
    p.correctCount = a.correctCount;
    p.totalCount = a.total;
    p.durationSeconds = a.durationSeconds;
    p.remark = a.remark;
    p.corrections = correctionRows(a.corrections);
    return p;
  }

  CorrectionResultView* view_ = nullptr;
};

}  // namespace sorvani::app
