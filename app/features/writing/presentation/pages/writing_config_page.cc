/*
 * Shows the settings and attempt history of one writing part and leads on to the exercise or to an
 * old correction. The constructor fills the properties with the providers' current values, creates
 * the inner page and then subscribes to later changes. Starting leads to the preparation route, or
 * to the exams navigation when the page sits under the exams. Opening an attempt runs as a
 * coroutine that may outlast the page.
 */
#include "app/features/writing/presentation/pages/writing_config_page.h"

#include "app/core/extensions/context_ext.h"
#include "app/core/logging/log.h"
#include "app/core/router/app_router.h"
#include "app/features/writing/presentation/writing_page_parts.h"
#include "app/features/writing/writing_feature.h"
#include "app/shared/providers/modelltests_providers.h"
#include "app/shared/utils/exams_module_navigation.h"
#include "app/shared/widgets/zr_module_pages.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {
// Looked up at each use, so no reference to the texts is kept here.
const AppLocalizations& L() { return AppScope::instance().l10n(); }
}  // namespace

WritingConfigPage::WritingConfigPage(container::Container& c, std::string type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), type_(std::move(type)) {
  set_name("writing-config-page");
  // Taken once at construction; it selects the start label, hides the mode toggle and forces an
  // untimed start under the exams.
  viewOnly_ = writingUnderExams();
  // Read for its effect alone; the result is not used.
  c_.read(writingCorrectionWsBinderProvider);
  (void)c_.read(writingExercisePayloadProvider(type_));  // loaded ahead of the session
  ZrModuleConfigPageProps p;
  p.exerciseTypes = c_.read(writingExerciseTypesProvider);
  p.selectedTypeId = type_;
  p.attempts = c_.read(writingAttemptsProvider(type_));
  auto& d = p.data;
  d.underDevelopmentText = L().text("writingUnderDevelopment");
  d.networkErrorText = L().text("writingNetworkError");
  d.retryLabel = L().text("writingRetryLoad");
  d.partLabelBuilder = [](int n) { return L().schreibenPart(n); };
  d.configTitle = L().text("writingConfiguration");
  d.practiceLabel = L().text("writingTraining");
  d.examLabel = L().text("writingTimed");
  d.practiceDescription = L().text("writingPracticeDescription");
  d.examDescription = L().text("writingTimedDescription");
  d.historyTitle = L().text("writingHistory");
  d.noAttemptsTitle = L().text("writingNoAttempts");
  d.noAttemptsSubtitle = L().text("writingStartFirst");
  d.startLabel = L().text(viewOnly_ ? "writingViewExercise" : "writingStartExercise");
  d.durationLabel = L().text("writingDuration");
  d.showModeToggle = !viewOnly_;
  d.moduleKey = "schreiben";
  p.initialExamMode = true;
  p.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  p.onRetry = [this] {
    auto* self = this;  // Taken out first: the first invalidation may redraw the page and drop this callback.
    retryFailedModelltestOfTheWeek(self->c_);
    self->c_.invalidate(writingExerciseTypesProvider);
    self->c_.invalidate(writingExercisePayloadProvider(self->type_));
  };
  p.onStart = [this](bool timed) {
    // Asked again at the moment of starting, not taken from viewOnly_, so the route follows the
    // current location.
    if (writingUnderExams()) {
      // The catalogue's route names the module and the part the exercise belongs to.
      ExamsModuleNavigation::pushExercise(ExamsNavContext::current(), !viewOnly_ && timed, type_);
      return;
    }
    // Route parameters are text, hence the flag as "true" or "false".
    writingPushNamed("writingPrep", {{"type", type_}, {"timed", timed ? "true" : "false"}});
  };
  p.onOpenAttempt = [this](const ExerciseAttempt& a) { openAttempt(a.id); };
  // A managed widget belongs to the container it is packed into, so page_ is a plain pointer that
  // is never deleted here.
  page_ = Gtk::make_managed<ZrModuleConfigPage>(p);
  pack_start(*page_, Gtk::PACK_EXPAND_WIDGET);
  // Subscribed only after page_ is set, because both callbacks dereference it.
  container::gtk::listenWhileAlive(*this, c_, writingExerciseTypesProvider,
                                   [this](const auto*, const auto& v) { page_->setExerciseTypes(v); });
  container::gtk::listenWhileAlive(*this, c_, writingAttemptsProvider(type_),
                                   [this](const auto*, const auto& v) { page_->setAttempts(v); });
  show_all();
}

void WritingConfigPage::openAttempt(std::string attemptId) {
  // The lambda captures nothing and gets its state as parameters, because a coroutine copies
  // parameters into its frame, while captures would vanish with the temporary lambda at the first
  // suspension.
  async::spawn(
      [](WritingConfigPage* self, async::LivenessToken alive, std::string id, std::string type) -> async::Task<void> {
        std::optional<WritingCorrectionResult> r;
        try {
          auto store = self->c_.read(writingCorrectionLocalStorageProvider);
          // The device store is asked first; the server is contacted only when it has nothing.
          r = co_await store->getCorrection(id, type);
          // The page may have been destroyed during the wait, so this must come before self is
          // used again.
          if (!alive) co_return;
          if (!r) r = co_await self->c_.read(writingServiceProvider)->fetchCorrectionResult(id, type);
        } catch (...) {
          log::swallowed("writing", "finding the correction of an attempt of the history (nothing opens)");
          co_return;
        }
        // Covers the wait for the server, after which self may be gone too.
        if (!alive) co_return;
        if (!r) {
          ZrSnackBar::showInfo(self, L().text("writingCorrectionUnavailable"));
          co_return;
        }
        // Dropped before navigating, so the result page does not open on a value computed earlier
        // for this attempt.
        self->c_.invalidate(writingCorrectionResultProvider(WritingCorrectionKey{id, type}));
        writingPushNamed("writingCorrectionResult", {{"type", type}, {"attemptId", id}});
      }(this, alive_.token(), std::move(attemptId), type_),
      "open attempt");
}

}  // namespace sorvani::app
