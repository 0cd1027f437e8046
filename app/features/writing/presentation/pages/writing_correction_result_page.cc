/*
 * Shows one stored correction by rebuilding the contents of a holder box each time the
 * correction's provider reports a change: a spinner, a notice or the result view. A change in the
 * part's attempts takes a shorter way and is handed to the view already on screen. Both providers
 * are read again inside render(), so a rebuilt view starts from their current state.
 */
#include "app/features/writing/presentation/pages/writing_correction_result_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/features/writing/presentation/writing_page_parts.h"
#include "app/features/writing/presentation/writing_result_view.h"
#include "app/features/writing/presentation/writing_style.h"
#include "app/features/writing/writing_feature.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {}  // namespace

WritingCorrectionResultPage::WritingCorrectionResultPage(container::Container& c, std::string type,
                                                         std::string attemptId, bool embedded)
    : c_(c), type_(std::move(type)), attemptId_(std::move(attemptId)), embedded_(embedded) {
  ensureWritingStyles();
  set_name("writing-correction-result-page");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  zrAddClasses(*this, {"zr-page"});
  holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  add(*holder_);
  auto key = WritingCorrectionKey{attemptId_, type_};
  container::gtk::listenWhileAlive(*this, c_, writingCorrectionResultProvider(key),
                                   [this](const auto*, const auto&) { render(); });
  container::gtk::listenWhileAlive(*this, c_, writingAttemptsProvider(type_), [this](const auto*, const auto& v) {
    // With the spinner or the notice up there is no view to update; the attempts are not lost,
    // because render() reads them itself when it builds one.
    if (view_) view_->setAttempts(v.valueOrNull() ? *v.valueOrNull() : std::vector<ExerciseAttempt>{});
  });
  render();
  show_all();
}

void WritingCorrectionResultPage::render() {
  const auto& v = c_.read(writingCorrectionResultProvider(WritingCorrectionKey{attemptId_, type_}));
  clearBox(*holder_);
  // The old view has just been taken out of the holder, so the attempts listener must not reach it
  // through this pointer.
  view_ = nullptr;
  double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  if (pad <= 0) pad = 24;
  // A reload that still carries the earlier value falls through and keeps the correction in view
  // instead of a spinner.
  if (v.isLoading() && !v.hasValue()) {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    sp->set_vexpand(true);
    holder_->pack_start(*sp, Gtk::PACK_EXPAND_WIDGET);
  } else if (v.hasError() || !v.valueOrNull() || !*v.valueOrNull()) {
    auto* t = zrLabel(currentL10n().text("writingCorrectionUnavailable"), {"zr-body-large"});
    t->set_name("writing-correction-unavailable");
    t->set_margin_start(static_cast<int>(pad));
    t->set_margin_end(static_cast<int>(pad));
    t->set_line_wrap(true);
    t->set_vexpand(true);
    holder_->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
  } else {
    // Attempts that failed or are still loading give an empty list, so the result never waits for
    // the history.
    const auto& attempts = c_.read(writingAttemptsProvider(type_));
    WritingResultViewProps p;
    p.result = **v.valueOrNull();
    p.attempts =
        attempts.valueOrNull() && !attempts.hasError() ? *attempts.valueOrNull() : std::vector<ExerciseAttempt>{};
    p.passMark = 60;
    p.onLeave = [] { leavePracticeResult(writingModule()); };
    // A new attempt goes straight to the exercise, untimed; the catalogue offers none.
    if (!practiceIsUnderExams()) p.onRetry = [type = type_] { writingPushNamed("writingExercise", {{"type", type}}); };
    // The callback keeps its own copy of the type and needs nothing from the page.
    p.onOpenTips = [type = type_] { openPracticeTips(writingModule(), type); };
    p.verdictOnly = embedded_;
    // The view keeps the page's margins itself.
    view_ = Gtk::make_managed<WritingResultView>(p);
    holder_->pack_start(*view_, embedded_ ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  }
  holder_->show_all();
}

}  // namespace sorvani::app
