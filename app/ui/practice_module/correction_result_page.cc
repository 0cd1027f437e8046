/*
 * Fills a scrolled window with the correction view, whose scores and rows the header's template
 * constructor has already put into the props. Actions in the view go back to the module's template
 * functions, and the part's history follows its provider.
 */
#include "app/ui/practice_module/correction_result_page.h"

#include "app/ui/widgets/zr_module_parts.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

CorrectionResultPage::CorrectionResultPage(container::Container& c, const std::string& name,
                                           const PracticeModuleDescriptor& module, const std::string& type, bool timed,
                                           CorrectionResultViewProps p,
                                           const container::FutureProvider<std::vector<ExerciseAttempt>>& attempts) {
  set_name(name);
  zrAddClasses(*this, {"zr-page"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The callbacks keep this bare pointer, so the descriptor must outlive the page; type and timed
  // are copied.
  const PracticeModuleDescriptor* m = &module;
  p.onRetry = [m, type, timed] { startPracticeExercise(*m, type, timed); };
  p.onCorrectionOpened = [] {};
  p.onLeave = [m] { leavePracticeResult(*m); };
  p.onOpenTips = [m, type] { openPracticeTips(*m, type); };
  view_ = Gtk::make_managed<CorrectionResultView>(std::move(p));
  add(*view_);
  container::gtk::listenWhileAlive(
      *this, c, attempts,
      [this](const AttemptsValue*, const AttemptsValue& v) {
        const auto* list = v.valueOrNull();
        // An error empties the history even if the value still holds an earlier list. view_ is
        // used unchecked, so it must be set before this listener is registered.
        view_->setAttempts(list && !v.hasError() ? *list : std::vector<ExerciseAttempt>{});
      },
      true);
  show_all();
}

}  // namespace sorvani::app
