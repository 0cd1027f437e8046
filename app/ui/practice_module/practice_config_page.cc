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
  const auto& k = d.texts;
  ZrModuleConfigPageProps props;
  props.selectedTypeId = part_;
  props.data.underDevelopmentText = t.text(k.configUnderDevelopment);
  props.data.networkErrorText = t.text(k.configNetworkError);
  props.data.retryLabel = t.text(k.configRetry);
  props.data.partLabelBuilder = [m = module_](int n) { return m->partLabel(AppScope::instance().l10n(), n); };
  props.data.configTitle = t.text(k.configTitle);
  props.data.practiceLabel = t.text(k.modeTraining);
  props.data.examLabel = t.text(k.modeTimed);
  props.data.practiceDescription = t.text(k.trainingDescription);
  props.data.examDescription = t.text(k.timedDescription);
  props.data.historyTitle = t.text(k.history);
  props.data.noAttemptsTitle = t.text(k.noAttempts);
  props.data.noAttemptsSubtitle = t.text(k.noAttemptsHint);
  const bool viewOnly = d.viewOnlyUnderExams && practiceIsUnderExams();
  props.data.startLabel = t.text(viewOnly ? k.startUnderExams : k.start);
  props.data.durationLabel = t.text(k.duration);
  props.data.showModeToggle = !viewOnly;
  props.data.moduleKey = d.key;
  props.initialExamMode = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  props.onRetry = [&c, retry = d.providers.retryPart ? d.providers.retryPart : d.providers.retryParts] {
    // Copied first: the first invalidation may redraw the page and drop this callback.
    auto& container = c;
    auto run = retry;
    if (run) run(container);
  };
  props.onStart = [m = module_, part = part_, viewOnly](bool exam) {
    startPracticeExercise(*m, part, exam && !viewOnly);
  };
  if (d.providers.hasCorrection) {
    props.onOpenAttempt = [this, &c](const ExerciseAttempt& a) {
      async::spawn(openAttempt(&c, this, liveness_.token(), module_, part_, a.id), "practice module open attempt");
    };
  }
  page_ = Gtk::make_managed<ZrModuleConfigPage>(std::move(props));
  pack_start(*page_, true, true);
  d.providers.listenExerciseTypes(
      *this, c, [this](const ExerciseTypesValue& value, std::exception_ptr) { page_->setExerciseTypes(value); });
  if (d.providers.attempts) {
    container::gtk::listenWhileAlive(
        *this, c, (*d.providers.attempts)(part_),
        [this](const AttemptsValue*, const AttemptsValue& v) { page_->setAttempts(v); }, true);
  }
  show_all();
}

async::Task<void> PracticeConfigPage::openAttempt(container::Container* c, PracticeConfigPage* self,
                                                  async::LivenessToken alive,
                                                  std::shared_ptr<const PracticeModuleDescriptor> module,
                                                  std::string part, std::string attemptId) {
  bool corrected = false;
  try {
    corrected = co_await module->providers.hasCorrection(*c, part, attemptId);
  } catch (...) {
    log::swallowed(module->name, "loading an attempt's details");
  }
  if (!alive) co_return;
  if (corrected) {
    openPracticeStoredResult(*module, part, attemptId);
  } else {
    ZrSnackBar::showInfo(self, AppScope::instance().l10n().text(module->texts.noCorrectionStored));
  }
}

}  // namespace sorvani::app
