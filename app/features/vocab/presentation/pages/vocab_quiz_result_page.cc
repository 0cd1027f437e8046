/*
 * Shows the outcome of a finished quiz round. The constructor turns the round's arguments into the
 * properties of a shared result view, places that view in a scroller, and then subscribes to the
 * stored attempts, which feed the view's history. Retrying pops the page with a true result, while
 * leaving goes to the vocabulary home route.
 */
#include "app/features/vocab/presentation/pages/vocab_quiz_result_page.h"

#include "app/ui/router/app_router.h"
#include "app/features/vocab/domain/vocab_service.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

// Maps each correction to one row in the same position; an empty list gives an empty list.
std::vector<ReadingCorrectionItem> vocabQuizCorrectionItems(const std::vector<VocabQuizCorrection>& corrections) {
  std::vector<ReadingCorrectionItem> out;
  out.reserve(corrections.size());
  for (const auto& c : corrections) {
    ReadingCorrectionItem item;
    item.prompt = c.summary;
    item.userAnswerLabel = c.userAnswer;
    item.expectedAnswerLabel = c.correctAnswer;
    item.isCorrect = c.isCorrect;
    out.push_back(std::move(item));
  }
  return out;
}

VocabQuizResultPage::VocabQuizResultPage(container::Container& c, VocabQuizResultArgs args)
    : c_(c), args_(std::move(args)) {
  set_name("vocab-quiz-result-page");
  ensureVocabStyles();
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->get_style_context()->add_class("vocab-page");
  auto* box = Gtk::make_managed<ZrConstrainedBox>(800, Gtk::ALIGN_CENTER);
  CorrectionResultViewProps p;
  p.scorePercent = args_.scorePercent;
  p.correctCount = args_.correct;
  p.totalCount = args_.total;
  p.durationSeconds = args_.durationSeconds;
  p.remark = args_.remark;
  p.passThreshold = 60;
  p.corrections = correctionRows(vocabQuizCorrectionItems(args_.corrections));
  p.retryLabel = vocabL10n().text("vocabResultRetry");
  // The popped value tells the page below that another round is wanted.
  p.onRetry = [] {
    if (auto* r = rootRouter()) r->pop(std::any(true));
  };
  p.onCorrectionOpened = [] {};
  p.onLeave = [] { vocabGo("vocabHome"); };
  // No tips action: the view shows no tips button.
  p.initialTab = PracticeResultTab::verdict;
  view_ = Gtk::make_managed<CorrectionResultView>(std::move(p));
  box->add(*view_);
  scroll->add(*box);
  add(*scroll);
  show_all_children();
  // The history: empty while it loads or when it failed.
  sub_ = c_.listen(
      vocabQuizAttemptsProvider,
      [this](const container::AsyncValue<std::vector<ExerciseAttempt>>*,
             const container::AsyncValue<std::vector<ExerciseAttempt>>& v) {
        // The error check comes first, so a failed state clears the history even if it still
        // carries an earlier value.
        const auto* h = v.hasError() ? nullptr : v.valueOrNull();
        view_->setAttempts(h ? *h : std::vector<ExerciseAttempt>{});
      },
      true);
}

// The callback captures this and uses view_, so it must not run once the page is gone.
VocabQuizResultPage::~VocabQuizResultPage() { sub_.cancel(); }

}  // namespace sorvani::app
