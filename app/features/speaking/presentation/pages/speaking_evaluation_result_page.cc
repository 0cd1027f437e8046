/*
 * Shows the result of the evaluation held in the pending-evaluation provider, provided it belongs
 * to this page's part. render() empties the holder and rebuilds it, either with a notice that no
 * result is available or with the practice result view, and runs again whenever the pending
 * evaluation changes. A change in the attempts only updates the list inside the existing view.
 * view_ is therefore the shared state to watch: it is null while the notice is shown.
 */
#include "app/features/speaking/presentation/pages/speaking_evaluation_result_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_practice_result_view.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {}  // namespace

SpeakingEvaluationResultPage::SpeakingEvaluationResultPage(container::Container& c, std::string typeId)
    : c_(c), typeId_(std::move(typeId)) {
  ensureSpeakingStyles();
  set_name("speaking-result-page");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  zrAddClasses(*this, {"zr-page"});
  holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  add(*holder_);
  container::gtk::listenWhileAlive(*this, c_, speakingPendingEvaluationProvider,
                                   [this](const auto*, const auto&) { render(); });
  // view_ is null while no matching evaluation is shown; the next render() reads the attempts
  // itself.
  container::gtk::listenWhileAlive(*this, c_, speakingAttemptsProvider(typeId_), [this](const auto*, const auto&) {
    if (view_) view_->setAttempts(attempts());
  });
  render();
  show_all();
}

std::vector<ExerciseAttempt> SpeakingEvaluationResultPage::attempts() {
  const auto& v = c_.read(speakingAttemptsProvider(typeId_));
  // While the history is loading, has failed or is empty, the list is made from the pending
  // evaluation instead. hasValue() has to come first, as the later checks dereference the value.
  if (v.hasValue() && !v.hasError() && !v.valueOrNull()->empty()) return *v.valueOrNull();
  return SpeakingAttemptFactory::forResultPage(c_.read(speakingPendingEvaluationProvider), typeId_);
}

// Builds the content of the correction tab: the three partial scores, the corrected text if there
// is one, then the single corrections or a line saying there are none.
Gtk::Widget* SpeakingEvaluationResultPage::buildCorrection(const SpeakingEvaluationDisplay& d,
                                                           const SpeakingEvaluationScores& scores) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name("speaking-result-correction");
  auto* scoreRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  for (auto [key, value] :
       {std::pair{"speakingScoreGrammar", scores.grammar}, std::pair{"speakingScoreVocabulary", scores.vocabulary},
        std::pair{"speakingScoreCoherence", scores.coherence}}) {
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    zrAddClasses(*cell, {"zr-speaking-score-row"});
    cell->pack_start(*speakingWrapLabel(currentL10n().text(key), {"zr-label-small", "zr-muted"}), Gtk::PACK_SHRINK);
    cell->pack_start(*speakingWrapLabel(std::to_string(value), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
    scoreRow->pack_start(*cell, Gtk::PACK_EXPAND_WIDGET);
  }
  box->pack_start(*scoreRow, Gtk::PACK_SHRINK);
  if (d.correctedText) {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    zrAddClasses(*section, {"zr-speaking-box"});
    auto* h = speakingWrapLabel(currentL10n().text("speakingEvaluationDetail"), {"zr-title-small", "zr-bold"});
    h->set_name("speaking-result-detail-title");
    section->pack_start(*h, Gtk::PACK_SHRINK);
    auto* t = speakingWrapLabel(*d.correctedText, {"zr-body-medium"});
    t->set_name("speaking-result-narrative");
    // Lets the user copy the corrected text.
    t->set_selectable(true);
    section->pack_start(*t, Gtk::PACK_SHRINK);
    box->pack_start(*section, Gtk::PACK_SHRINK);
  }
  auto* ch = speakingWrapLabel(currentL10n().text("speakingCorrections"), {"zr-title-small", "zr-bold"});
  box->pack_start(*ch, Gtk::PACK_SHRINK);
  if (d.corrections.empty())
    box->pack_start(*speakingWrapLabel(currentL10n().text("speakingNoCorrections"), {"zr-muted"}), Gtk::PACK_SHRINK);
  for (const auto& c : d.corrections) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    zrAddClasses(*row, {"zr-speaking-score-row"});
    auto* line = speakingWrapLabel("", {"zr-body-medium"});
    // Both texts are escaped because a "&" or "<" in them would otherwise be parsed as Pango
    // markup, and a label given invalid markup doesn't show its text.
    line->set_markup("<s>" + Glib::Markup::escape_text(c.original) + "</s>  →  <b>" +
                     Glib::Markup::escape_text(c.corrected) + "</b>");
    row->pack_start(*line, Gtk::PACK_SHRINK);
    // A missing and an empty explanation are treated alike, so no blank label is added below the
    // correction.
    if (c.explanation && !c.explanation->empty())
      row->pack_start(
          *speakingWrapLabel(shownText(*c.explanation, kShownParagraphMaxChars), {"zr-body-small", "zr-muted"}),
          Gtk::PACK_SHRINK);
    box->pack_start(*row, Gtk::PACK_SHRINK);
  }
  // The result view may call the builder after render() has finished, when holder_->show_all() no
  // longer covers these widgets, so they are shown here.
  box->show_all();
  return box;
}

void SpeakingEvaluationResultPage::render() {
  clearBox(*holder_);
  // Reset along with the emptied box, because the early return below leaves without a new view and
  // the attempts listener must not reach the old one.
  view_ = nullptr;
  double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  // Falls back to 24 px when the helper gives no usable padding.
  if (pad <= 0) pad = 24;
  const auto& pending = c_.read(speakingPendingEvaluationProvider);
  // The provider holds one evaluation for all parts, so one left by another part counts as no
  // result here.
  if (!pending || pending->typeId != typeId_) {
    auto* t = zrLabel(currentL10n().text("speakingResultUnavailable"), {"zr-body-large"});
    t->set_name("speaking-result-unavailable");
    t->set_line_wrap(true);
    t->set_justify(Gtk::JUSTIFY_CENTER);
    t->set_margin_start(static_cast<int>(pad));
    t->set_margin_end(static_cast<int>(pad));
    t->set_vexpand(true);
    holder_->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    holder_->show_all();
    return;
  }
  auto display = SpeakingEvaluationDisplayMapper::toWritingResult(*pending);
  // Copied because pending refers to the provider's value, while the correction builder below
  // keeps the scores beyond this call.
  auto scores = pending->result.scores;
  PracticeResultViewProps p;
  p.scorePercent = display.score;
  // An evaluation without a duration is passed on as 0 seconds.
  p.durationSeconds = display.durationSeconds.value_or(0);
  p.remark = speakingTrim(pending->result.evaluationText);
  p.passThreshold = 60;
  p.attempts = attempts();
  // A spoken answer has no right/wrong items to count.
  p.showCounts = false;
  // Captured by value, so leaving follows the place the result was rendered for: under exams it
  // goes to the exams route, otherwise it closes the page.
  bool exams = speakingUnderExams();
  p.onLeave = [exams] {
    if (exams) {
      if (auto* r = rootRouter()) r->goNamed("exams");
      return;
    }
    speakingClosePage();
  };
  // Under exams onRetry stays unset. The part id is captured by copy, so this callback doesn't
  // depend on the page object.
  if (!exams) p.onRetry = [type = typeId_] { speakingPushNamed("speakingExercise", {{"type", type}}); };
  p.onOpenTips = [type = typeId_] { speakingOpenTips(type); };
  p.initialTab = PracticeResultTab::verdict;
  // Captures the page itself besides the copied data, so it may only run while the page exists;
  // the view is a child of holder_ and so belongs to the page.
  p.buildCorrection = [this, display, scores] { return buildCorrection(display, scores); };
  view_ = Gtk::make_managed<PracticeResultView>(p);
  view_->set_margin_start(static_cast<int>(pad));
  view_->set_margin_end(static_cast<int>(pad));
  view_->set_margin_top(16);
  view_->set_margin_bottom(16);
  holder_->pack_start(*view_, Gtk::PACK_SHRINK);
  holder_->show_all();
}

}  // namespace sorvani::app
