/*
 * Builds a module's configuration page for one part out of its descriptor: texts, mode choice,
 * retry, start and history. Exercise types and attempts reach the inner page through listeners.
 * Opening an old attempt first runs a coroutine that asks whether a correction exists, and then
 * shows either the stored result or a notice.
 */
#include "app/ui/practice_module/practice_config_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

PracticeConfigPage::PracticeConfigPage(container::Container& c, std::shared_ptr<const PracticeModuleDescriptor> module,
                                       std::string part)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), module_(std::move(module)), part_(std::move(part)) {
  const auto& d = *module_;
  set_name(d.name + "-config");
  const auto& t = AppScope::instance().l10n();
  ZrModuleConfigPageProps props;
  props.selectedTypeId = part_;
  props.data.underDevelopmentText = t.text(d.textKey(PracticeText::configUnderDevelopment));
  props.data.networkErrorText = t.text(d.textKey(PracticeText::configNetworkError));
  props.data.retryLabel = t.text(d.textKey(PracticeText::configRetry));
  // Holds the shared descriptor and looks the language up at each call, whereas the texts around
  // it are read once, during construction.
  props.data.partLabelBuilder = [m = module_](int n) { return m->partLabel(AppScope::instance().l10n(), n); };
  props.data.configTitle = t.text(d.textKey(PracticeText::configTitle));
  props.data.practiceLabel = t.text(d.textKey(PracticeText::modeTraining));
  props.data.examLabel = t.text(d.textKey(PracticeText::modeTimed));
  props.data.practiceDescription = t.text(d.textKey(PracticeText::trainingDescription));
  props.data.examDescription = t.text(d.textKey(PracticeText::timedDescription));
  props.data.historyTitle = t.text(d.textKey(PracticeText::history));
  props.data.noAttemptsTitle = t.text(d.textKey(PracticeText::noAttempts));
  props.data.noAttemptsSubtitle = t.text(d.textKey(PracticeText::noAttemptsHint));
  // Both conditions must hold: the descriptor asks for it and the practice is under exams. The
  // start label changes, the mode switch disappears, and onStart drops the timed mode.
  const bool viewOnly = d.viewOnlyUnderExams && practiceIsUnderExams();
  props.data.startLabel = t.text(d.textKey(viewOnly ? PracticeText::startUnderExams : PracticeText::start));
  props.data.durationLabel = t.text(d.textKey(PracticeText::duration));
  props.data.showModeToggle = !viewOnly;
  props.data.moduleKey = d.key;
  props.initialExamMode = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  // A retry for the single part takes precedence over the module-wide one; if the descriptor has
  // neither, the button's callback does nothing. The container is held by reference and must
  // outlive the page.
  props.onRetry = [&c, retry = d.retryPart ? d.retryPart : d.retryParts] {
    // Copied first: the first invalidation may redraw the page and drop this callback.
    auto& container = c;
    auto run = retry;
    if (run) run(container);
  };
  props.onStart = [m = module_, part = part_, viewOnly](bool exam) {
    // The page opens in exam mode, so with the switch hidden exam can still arrive as true; with
    // viewOnly set, the exercise starts untimed all the same.
    startPracticeExercise(*m, part, exam && !viewOnly);
  };
  // Without a correction check onOpenAttempt stays unset, which also means openAttempt can call
  // hasCorrection without testing it.
  if (d.hasCorrection) {
    props.onOpenAttempt = [this, &c](const ExerciseAttempt& a) {
      async::spawn(openAttempt(&c, this, liveness_.token(), module_, part_, a.id), "practice module open attempt");
    };
  }
  // The listeners below use page_ unchecked, so it has to exist before they are registered.
  page_ = Gtk::make_managed<ZrModuleConfigPage>(std::move(props));
  pack_start(*page_, true, true);
  d.listenExerciseTypes(
      *this, c, [this](const ExerciseTypesValue& value, std::exception_ptr) { page_->setExerciseTypes(value); });
  if (d.attempts) {
    container::gtk::listenWhileAlive(
        *this, c, (*d.attempts)(part_), [this](const AttemptsValue*, const AttemptsValue& v) { page_->setAttempts(v); },
        true);
  }
  show_all();
}

// The page may be destroyed while the check is awaited, so everything needed comes in as
// parameters: the strings are copies and the shared pointer keeps the descriptor alive in the
// coroutine.
async::Task<void> PracticeConfigPage::openAttempt(container::Container* c, PracticeConfigPage* self,
                                                  async::LivenessToken alive,
                                                  std::shared_ptr<const PracticeModuleDescriptor> module,
                                                  std::string part, std::string attemptId) {
  bool corrected = false;
  try {
    corrected = co_await module->hasCorrection(*c, part, attemptId);
  } catch (...) {
    // A failed check is logged and leaves corrected false, so the learner gets the same notice as
    // for an attempt without a correction.
    log::swallowed(module->name, "loading an attempt's details");
  }
  // Must stay between the await and the first use of self, which dangles once the page is gone. It
  // also stops a result from opening after the learner has left.
  if (!alive) co_return;
  if (corrected) {
    openPracticeStoredResult(*module, part, attemptId);
  } else {
    ZrSnackBar::showInfo(self, AppScope::instance().l10n().text(module->textKey(PracticeText::noCorrectionStored)));
  }
}

}  // namespace sorvani::app
