/*
 * Fills the shared configuration template with one part's texts, exercise types and stored
 * attempts, and turns its callbacks into navigation. The constructor watches both providers; when
 * one changes, an idle step reads them again and hands the values to the existing template, which
 * is not rebuilt. Starting an exercise and opening an attempt both branch on the navigation
 * context taken when the page was built.
 */
#include "app/features/listening/presentation/pages/listening_config_page.h"

#include <optional>

#include "app/core/logging/log.h"
#include "app/core/router/app_router.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/listening_page_support.h"
#include "app/shared/providers/modelltests_providers.h"
#include "app/shared/widgets/zr_l10n.h"
#include "app/shared/widgets/zr_module_pages.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

ListeningConfigPage::ListeningConfigPage(container::Container& container, std::string teilId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      teilId_(std::move(teilId)),
      watcher_(container, [this, t = alive_.token()] {
        // The update waits for the main loop, and by then the page may be gone, so the token is
        // asked before any member. template_ is null until the constructor has built it.
        Glib::signal_idle().connect_once([this, t] {
          if (!t || !template_) return;
          template_->setExerciseTypes(listeningExerciseTypesValue(container_.read(listeningExerciseTypesProvider)));
          template_->setAttempts(container_.read(listeningAttemptsProvider(teilId_)));
        });
      }) {
  set_name("listening-config-page");
  const auto& types = watcher_.watch(listeningExerciseTypesProvider);
  const auto& attempts = watcher_.watch(listeningAttemptsProvider(teilId_));
  const auto& l = zrL10n();
  ZrModuleConfigPageProps p;
  p.exerciseTypes = listeningExerciseTypesValue(types);
  p.selectedTypeId = teilId_;
  p.attempts = attempts;
  p.data.underDevelopmentText = l.text("listeningUnderDevelopment");
  p.data.networkErrorText = l.text("listeningNetworkError");
  p.data.retryLabel = l.text("listeningRetry");
  p.data.partLabelBuilder = [](int n) { return zrL10n().hoerenPart(n); };
  p.data.configTitle = l.text("listeningConfigTitle");
  p.data.practiceLabel = l.text("listeningModeTraining");
  p.data.examLabel = l.text("listeningTimed");
  p.data.practiceDescription = l.text("listeningTrainingDescription");
  p.data.examDescription = l.text("listeningTimedDescription");
  p.data.historyTitle = l.text("listeningHistory");
  p.data.noAttemptsTitle = l.text("listeningNoAttempts");
  p.data.noAttemptsSubtitle = l.text("listeningFirstExercise");
  p.data.startLabel = l.text("listeningStart");
  p.data.durationLabel = l.text("listeningDuration");
  p.data.showModeToggle = true;
  p.data.moduleKey = "horen";
  p.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  // Retry captures the container rather than the page, so it does not depend on the page's
  // members.
  auto* c = &container_;
  p.onRetry = [c] {
    retryFailedModelltestOfTheWeek(*c);
    c->invalidate(listeningExerciseTypesProvider);
  };
  // The part and the context are copied into the callback. Outside the exams catalogue, exam =
  // true becomes the route parameter timed = "true"; under it the flag is passed on as a bool.
  std::string teil = teilId_;
  p.onStart = [teil, nav = nav_](bool exam) {
    if (ExamsModuleNavigation::isUnderExams(nav)) return ExamsModuleNavigation::pushExercise(nav, exam, teil);
    listeningPushNamed("listeningExercise", {{"type", teil}, {"timed", exam ? "true" : "false"}});
  };
  p.onOpenAttempt = [this](const ExerciseAttempt& a) { openAttempt(a); };
  p.initialExamMode = true;
  template_ = Gtk::make_managed<ZrModuleConfigPage>(std::move(p));
  pack_start(*template_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// The token dies first, so an idle update or an attempt read that finishes later leaves the page
// alone.
ListeningConfigPage::~ListeningConfigPage() {
  alive_.kill();
  watcher_.clear();
}

// The lambda captures nothing: page, token, service and ids are parameters, which the coroutine
// keeps in its own frame across the await, while captures would die with the lambda object. Only
// the id is taken from the attempt, so the reference need not outlive this call.
void ListeningConfigPage::openAttempt(const ExerciseAttempt& attempt) {
  async::spawn(
      [](ListeningConfigPage* self, async::LivenessToken token, std::shared_ptr<ListeningService> service,
         std::string teil, std::string id) -> async::Task<void> {
        std::optional<ListeningAttemptDetail> detail;
        try {
          detail = co_await service->getAttemptDetail(teil, id);
        } catch (const std::exception&) {
          // Shown as an attempt without a stored correction.
          log::swallowed("listening", "reading a stored attempt's detail");
        }
        // The page may have been destroyed during the await, so self is not touched before this
        // check.
        if (!token) co_return;
        if (detail && listeningHasCorrige(*detail)) {
          // The detail only decides whether to navigate; the routes receive the part and the
          // attempt id.
          if (ExamsModuleNavigation::isUnderExams(self->nav_)) {
            ExamsModuleNavigation::openResult(self->nav_, {{"type", teil}, {"attemptId", id}},
                                              ExamsOpenResultOptions{{}, std::nullopt, std::nullopt, false});
          } else {
            listeningPushNamed("listeningResult", {{"type", teil}, {"attemptId", id}});
          }
        } else {
          ZrSnackBar::showInfo(self, zrL10n().text("listeningNoCorrectionStored"));
        }
      }(this, alive_.token(), container_.read(listeningServiceProvider), teilId_, attempt.id),
      "listening open attempt");
}

}  // namespace sorvani::app
