/*
 * Shows the outcome of a grammar exercise, either from arguments handed over directly or loaded by
 * attempt id. Each state (loading, unavailable, result) clears the page and builds its own
 * children, so they replace one another freely as the provider reports. A result is converted into
 * the shared correction view, and the list of attempts for its track is then fed into that view by
 * a second listener. The track and level also decide where leaving and retrying lead.
 */
#include "app/features/grammar_daily/presentation/grammar_daily_result_page.h"

#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/correction_result_view.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

std::vector<ReadingCorrectionItem> grammarCorrectionRows(const GrammarDailyResultArgs& r) {
  std::vector<ReadingCorrectionItem> rows;
  for (const auto& c : r.corrections) {
    ReadingCorrectionItem row;
    row.prompt = c.prompt;
    row.userAnswerLabel = c.selected;
    // A blank correct answer would leave the expected column empty, so the row falls back to the
    // user's own answer behind a prefix.
    row.expectedAnswerLabel =
        !grammar_text::isBlank(c.correctAnswer) ? c.correctAnswer : grammarText("grammarYourAnswerPrefix") + c.selected;
    row.isCorrect = c.isCorrect;
    rows.push_back(std::move(row));
  }
  return rows;
}

// A remark that came with the result takes precedence. Otherwise the score picks one: 59 gives the
// low remark, 60 the good one, in step with the pass threshold set in showResult.
std::string grammarResultRemark(const GrammarDailyResultArgs& r) {
  if (!r.remark.empty()) return r.remark;
  return r.scorePercent < 60 ? grammarText("grammarRemarkLow") : grammarText("grammarRemarkGood");
}

// Arguments win over an attempt id, which is then not loaded; with neither there is nothing to
// show. The id and level are kept as members because the retry button and the back navigation need
// them later.
GrammarDailyResultPage::GrammarDailyResultPage(container::Container& c, std::optional<GrammarDailyResultArgs> args,
                                               std::optional<std::string> attemptId, std::optional<std::string> level)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c), attemptId_(std::move(attemptId)), level_(std::move(level)) {
  ensureGrammarStyles();
  set_name("grammar-result");
  zrAddClasses(*this, {"zr-page"});
  if (args) {
    showResult(*args);
  } else if (!attemptId_) {
    showUnavailable();
  } else {
    showLoading();
    container::gtk::listenWhileAlive(
        *this, c, grammarPracticeSessionResultProvider(*attemptId_),
        [this](const container::AsyncValue<std::optional<GrammarDailyResultArgs>>*,
               const container::AsyncValue<std::optional<GrammarDailyResultArgs>>& v) {
          // The spinner is only for a first load. A reload that still holds a value falls through
          // and keeps the result visible.
          if (v.isLoading() && !v.hasError() && !v.valueOrNull()) return showLoading();
          const auto* r = v.valueOrNull();
          // There are two ways to have no result: no value at all, or a value whose inner optional
          // is empty. Both must be ruled out before the double dereference below.
          if (v.hasError() || !r || !*r) return showUnavailable();
          showResult(**r);
        },
        true);
  }
  show_all();
}

void GrammarDailyResultPage::clear() {
  for (auto* w : get_children()) {
    remove(*w);
    delete w;
  }
}

// Picks the destination from the result, if there is one, and the level the page was opened with.
// A non-qcm result without a page level leads to the daily page; a qcm result with level "b1"
// leads to that level's configuration; a qcm result with no level anywhere leads to the list of
// levels.
void GrammarDailyResultPage::back(const std::optional<GrammarDailyResultArgs>& r) const {
  const bool qcm = r && r->track == GrammarDailyResultTrack::qcm;
  if (!qcm && !level_) return grammarGo("grammarDaily");
  // The condition covers both tests, so the result's own level comes first and level_ is the
  // fallback.
  std::optional<std::string> level = r && r->qcmLevelId ? r->qcmLevelId : level_;
  if (level) grammarGo("grammarQcmConfig", {{"level", *level}});
  else grammarGo("grammarQcmLevels");
}

void GrammarDailyResultPage::showLoading() {
  clear();
  // No result exists yet, so level_ alone decides where the arrow leads.
  pack_start(*grammarTopBar([this] { back(std::nullopt); }, "", "grammar-result-bar"), false, false);
  pack_start(*grammarSpinner(), true, true);
  show_all();
}

void GrammarDailyResultPage::showUnavailable() {
  clear();
  pack_start(*grammarTopBar([this] { back(std::nullopt); }, "", "grammar-result-bar"), false, false);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name("grammar-result-unavailable");
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_margin_start(24);
  box->set_margin_end(24);
  auto* text = zrLabel(grammarText("grammarResultUnavailable"), {"zr-body-large", "zr-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_max_width_chars(52);
  box->pack_start(*text, false, false);
  // Reloading needs an attempt id; without one the message stands alone.
  if (attemptId_) {
    ZrTertiaryButtonProps p;
    p.label = grammarText("grammarRetry");
    auto* c = &c_;
    // Holds the container and a copy of the id rather than the page. Invalidating the provider
    // makes the constructor's listener report the new state, which redraws the page.
    p.onPressed = [c, id = *attemptId_] { c->invalidate(grammarPracticeSessionResultProvider(id)); };
    auto* retry = Gtk::make_managed<ZrTertiaryButton>(p);
    retry->set_name("grammar-result-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*retry, false, false);
  }
  pack_start(*box, true, true);
  show_all();
}

void GrammarDailyResultPage::showResult(const GrammarDailyResultArgs& r) {
  clear();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("grammar-result-scroll");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  CorrectionResultViewProps p;
  p.scorePercent = r.scorePercent;
  p.correctCount = r.correctCount;
  p.totalCount = r.totalQuestions;
  p.durationSeconds = r.durationSeconds;
  p.remark = grammarResultRemark(r);
  p.passThreshold = 60;
  p.corrections = correctionRows(grammarCorrectionRows(r));
  // The result is copied into the handlers because the reference is only good for this call, while
  // the buttons are pressed later.
  p.onRetry = [r] {
    if (r.track == GrammarDailyResultTrack::qcm) {
      // An empty level id counts as none, so the user picks a level from the list instead.
      if (r.qcmLevelId && !r.qcmLevelId->empty()) grammarPush("grammarQcmConfig", {{"level", *r.qcmLevelId}});
      else grammarPush("grammarQcmLevels");
    } else {
      grammarPush("grammarDailyLesson");
    }
  };
  p.onCorrectionOpened = [] {};
  p.onLeave = [this, r] { back(r); };
  p.initialTab = PracticeResultTab::verdict;
  auto* view = Gtk::make_managed<CorrectionResultView>(std::move(p));
  scroller->add(*view);
  pack_start(*scroller, true, true);
  // Turns a missing list into an empty one, so an error or a load in progress shows no attempts
  // while the result itself stays up.
  auto apply = [view](const std::vector<ExerciseAttempt>* list) {
    view->setAttempts(list ? *list : std::vector<ExerciseAttempt>{});
  };
  // Each track has its own history: practice sessions for qcm, daily attempts for the rest.
  if (r.track == GrammarDailyResultTrack::qcm) {
    container::gtk::listenWhileAlive(
        *this, c_, grammarPracticeSessionsProvider,
        [apply](const container::AsyncValue<std::vector<ExerciseAttempt>>*,
                const container::AsyncValue<std::vector<ExerciseAttempt>>& v) {
          apply(v.hasError() ? nullptr : v.valueOrNull());
        },
        true);
  } else {
    container::gtk::listenWhileAlive(
        *this, c_, grammarDailyAttemptsProvider,
        [apply](const container::AsyncValue<std::vector<ExerciseAttempt>>*,
                const container::AsyncValue<std::vector<ExerciseAttempt>>& v) {
          apply(v.hasError() ? nullptr : v.valueOrNull());
        },
        true);
  }
  show_all();
}

}  // namespace sorvani::app
