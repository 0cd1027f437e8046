/*
 * Builds the page where a part's mode is chosen and its exercise started, by filling the props of
 * a shared configuration widget and passing later provider changes on to it. The constructor does
 * all the work: it reads the providers for the first content, wires the callbacks, creates the
 * widget and then registers the listeners. Starting stores the chosen mode in the session provider
 * before navigating. Under the exams module the page is view-only, which hides the mode toggle and
 * leaves the stored session untouched.
 */
#include "app/features/speaking/presentation/pages/speaking_config_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/utils/exams_module_navigation.h"
#include "app/ui/practice_module/zr_module_config_page.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {}  // namespace

// A mode stored for another part is ignored, so switching parts starts again at timed.
bool speakingInitialTimed(const std::optional<SpeakingSessionConfig>& stored, const std::string& typeId) {
  if (stored && stored->typeId == typeId) return stored->timed;
  return true;
}

SpeakingConfigPage::SpeakingConfigPage(container::Container& c, std::string typeId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), typeId_(std::move(typeId)) {
  set_name("speaking-config-page");
  // Fixed for the page's lifetime, since the start label and the toggle below are built from it
  // once.
  viewOnly_ = speakingUnderExams();
  ZrModuleConfigPageProps p;
  p.exerciseTypes = speakingExerciseTypeCards(c_.read(speakingExerciseTypesProvider));
  p.selectedTypeId = typeId_;
  p.attempts = c_.read(speakingAttemptsProvider(typeId_));
  auto& d = p.data;
  d.underDevelopmentText = currentL10n().text("speakingUnderDevelopment");
  d.networkErrorText = currentL10n().text("speakingNetworkError");
  d.retryLabel = currentL10n().text("speakingRetry");
  d.partLabelBuilder = [](int n) { return currentL10n().sprechenPart(n); };
  d.configTitle = currentL10n().text("speakingConfiguration");
  d.practiceLabel = currentL10n().text("speakingTraining");
  d.examLabel = currentL10n().text("speakingTimed");
  d.practiceDescription = currentL10n().text("speakingPracticeDescription");
  d.examDescription = currentL10n().text("speakingTimedDescription");
  d.historyTitle = currentL10n().text("speakingHistory");
  d.noAttemptsTitle = currentL10n().text("speakingNoAttempts");
  d.noAttemptsSubtitle = currentL10n().text("speakingStartFirst");
  d.startLabel = currentL10n().text(viewOnly_ ? "speakingViewExercise" : "speakingStartExercise");
  d.durationLabel = currentL10n().text("speakingDuration");
  d.showModeToggle = !viewOnly_;
  d.moduleKey = "sprechen";
  p.initialExamMode = speakingInitialTimed(c_.read(speakingSessionConfigProvider), typeId_);
  p.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  // Only drops the cached types; the reloaded ones reach page_ through the listener registered
  // below.
  p.onRetry = [this] { c_.invalidate(speakingExerciseTypesProvider); };
  p.onStart = [this](bool timed) {
    // Written before the navigation, so the session already holds this part and mode when the
    // exercise opens. A view-only visit must not overwrite the mode of an earlier practice
    // session.
    if (!viewOnly_) c_.read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{typeId_, timed});
    if (speakingUnderExams()) {
      // The catalogue's route names the module and the part the exercise belongs to.
      ExamsModuleNavigation::pushExercise(ExamsNavContext::current(), !viewOnly_ && timed, typeId_);
      return;
    }
    speakingPushNamed("speakingExercise", {{"type", typeId_}});
  };
  page_ = Gtk::make_managed<ZrModuleConfigPage>(p);
  pack_start(*page_, Gtk::PACK_EXPAND_WIDGET);
  // Built before it has a window, the page lays out for the screen's width (two columns);
  // shown in a narrow window that would widen the window for good. Laid out again as soon
  // as it is placed, before the window measures it.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    // GTK returns the topmost ancestor even when it is no window, hence the extra check. placed_
    // limits this to the first placement, so later moves in the hierarchy don't rebuild the cards.
    auto* top = get_toplevel();
    if (placed_ || !top || !top->get_is_toplevel()) return;
    placed_ = true;
    page_->setExerciseTypes(speakingExerciseTypeCards(c_.read(speakingExerciseTypesProvider)));
  });
  container::gtk::listenWhileAlive(*this, c_, speakingExerciseTypesProvider, [this](const auto*, const auto& v) {
    page_->setExerciseTypes(speakingExerciseTypeCards(v));
  });
  container::gtk::listenWhileAlive(*this, c_, speakingAttemptsProvider(typeId_),
                                   [this](const auto*, const auto& v) { page_->setAttempts(v); });
  show_all();
}

}  // namespace sorvani::app
