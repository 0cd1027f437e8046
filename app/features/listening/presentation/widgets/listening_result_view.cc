/*
 * Feeds the listening result into the general practice result view. Scores, attempts and callbacks
 * are copied across as they are; the listening part is buildCorrection, a function that makes the
 * correction column from the questions, the answers and the key whenever it is called.
 */
#include "app/features/listening/presentation/widgets/listening_result_view.h"

#include <optional>

#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/listening_styles.h"
#include "app/features/listening/presentation/widgets/listening_answer_review_chip.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

bool listeningCorrectionRowCorrect(const ListeningQuestion& q, const ListeningAnswers& answers,
                                   const ListeningAnswers& answerKey) {
  // A question without an answer, or without an entry in the key, counts as not correct.
  auto a = answers.find(q.id);
  auto k = answerKey.find(q.id);
  return a != answers.end() && k != answerKey.end() && isListeningAnswerCorrect(k->second, a->second);
}

namespace {

PracticeResultViewProps practiceProps(const ListeningResultViewProps& p) {
  PracticeResultViewProps out;
  out.scorePercent = p.scorePercent;
  out.correctCount = p.correctCount;
  out.totalCount = p.totalCount;
  out.durationSeconds = p.durationSeconds;
  out.remark = p.remark;
  out.passThreshold = p.passThreshold;
  out.attempts = p.attempts;
  out.onRetry = p.onRetry;
  out.onCorrectionOpened = p.onCorrectionOpened;
  out.onLeave = p.onLeave;
  out.onOpenTips = p.onOpenTips;
  out.initialTab = p.initialTab;
  // Copied because the constructor's props are gone once it returns, while the builder may be
  // called later; capturing p by reference would leave it dangling.
  auto questions = p.questions;
  auto answers = p.answers;
  auto key = p.answerKey;
  out.buildCorrection = [questions, answers, key]() -> Gtk::Widget* {
    ensureListeningStyles();
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    const auto& l = zrL10n();
    int i = 0;
    for (const auto& q : questions) {
      // Numbering starts at 1 and follows the order of the questions, so the first prompt reads
      // "1. " and then its text.
      ++i;
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      zrAddClasses(*row, {"zr-correction-row"});
      if (!listeningCorrectionRowCorrect(q, answers, key)) zrAddClasses(*row, {"zr-wrong"});
      auto* prompt = shownLabel(std::to_string(i) + ". " + q.prompt, {"zr-body-large"}, kShownParagraphMaxChars);
      prompt->set_xalign(0);
      prompt->set_line_wrap(true);
      row->pack_start(*prompt, Gtk::PACK_SHRINK);
      // The chip needs an expected answer, so a question missing from the key shows its prompt
      // alone. With a key entry but no answer, given stays empty, ok is false, and the chip still
      // shows what was expected.
      if (auto k = key.find(q.id); k != key.end()) {
        std::optional<std::string> given;
        if (auto a = answers.find(q.id); a != answers.end()) given = a->second;
        bool ok = given && isListeningAnswerCorrect(k->second, *given);
        row->pack_start(
            *Gtk::make_managed<ListeningAnswerReviewChip>(ok, given, k->second, l.text("listeningPlusLabel"),
                                                          l.text("listeningMinusLabel"), "—", q.options),
            Gtk::PACK_SHRINK);
      }
      col->pack_start(*row, Gtk::PACK_SHRINK);
    }
    // The column is managed and has no parent yet, so the container it is added to takes
    // ownership; each call returns a new one.
    return col;
  };
  return out;
}

}  // namespace

ListeningResultView::ListeningResultView(ListeningResultViewProps props) : PracticeResultView(practiceProps(props)) {}

}  // namespace sorvani::app
