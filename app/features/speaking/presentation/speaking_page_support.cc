/*
 * Gives the speaking pages a wrapping label, the cards made from a loaded part list, and
 * navigation through the root router. The functions that fetch the router return early when there
 * is none. A finished evaluation goes from showReadySnackBar through the user's tap to
 * openResultPage, which picks the exams or the speaking result route from the current path.
 */
#include "app/features/speaking/presentation/speaking_page_support.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/ui/utils/prep_tips_navigation.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

Gtk::Label* speakingWrapLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

namespace {}  // namespace

ExerciseTypesValue speakingExerciseTypeCards(const container::AsyncValue<std::vector<SpeakingExerciseType>>& v) {
  // An error counts only without a value, so a failed reload goes on showing the last list.
  if (v.hasError() && !v.hasValue()) return ExerciseTypesValue::error(v.error());
  if (const auto* list = v.valueOrNull()) return ExerciseTypesValue::data(exerciseTypesFromSpeaking(*list));
  return ExerciseTypesValue::loading();
}

bool speakingUnderExams() {
  auto* r = rootRouter();
  if (!r) return false;
  const auto& p = r->currentState().path;
  // "/exams" and "/exams/b1" match, but "/examsold" does not.
  return p == "/exams" || p.rfind("/exams/", 0) == 0;
}

void speakingPushNamed(const std::string& name, router::Params query) {
  auto* r = rootRouter();
  if (!r) return;
  // The lambda captures nothing: the task is a parameter and so lives in the coroutine's own
  // frame.
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(
                                                        r->pushNamed(name, {}, std::move(query))),
               "speaking navigation");
}

void speakingClosePage() {
  auto* r = rootRouter();
  if (!r) return;
  if (r->canPop()) r->pop();
  else r->goNamed("speaking");
}

void speakingOpenTips(const std::string& typeId) { PrepTipsNavigation::openForModule(nullptr, "sprechen", typeId); }

// ---- ready notice ----

void SpeakingEvaluationCoordinator::openResultPage(const std::string& typeId) {
  ZrSnackBar::dismissCurrent();
  auto* r = rootRouter();
  if (!r) return;
  if (speakingUnderExams()) {
    async::spawn(
        [](async::Task<router::PopResult> t) -> async::Task<void> {
          co_await std::move(t);
        }(r->pushNamed("examsModuleResult", {{"module", "sprechen_teile"}, {"teilId", typeId}}, {{"type", typeId}})),
        "speaking result");
    return;
  }
  speakingPushNamed("speakingEvaluationResult", {{"type", typeId}});
}

bool SpeakingEvaluationCoordinator::showReadySnackBar(const SpeakingPendingEvaluation& pending) {
  if (!rootRouter()) return false;
  int score = clampPercent(pending.result.scores.overall);
  // Copied, because the tap may come when pending is gone.
  std::string typeId = pending.typeId;
  ZrSnackBar::showSuccess(
      nullptr,
      currentL10n().format("speakingOverallScore", {{"score", score}}) + "\n" + currentL10n().text("speakingTapToView"),
      currentL10n().text("speakingEvaluationReady"), [typeId] { openResultPage(typeId); }, true);
  return true;
}

}  // namespace sorvani::app
