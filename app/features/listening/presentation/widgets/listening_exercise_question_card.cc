/*
 * Shows a question and switches its lower part between answer chips and a review chip. The
 * constructor builds the fixed parts and the selector once, then hands over to update(), which
 * also serves later states. The selector is hidden and shown again, never rebuilt, while the
 * review chip is deleted and recreated when the checked data changes. props_ holds the last state,
 * and update() compares against it.
 */
#include "app/features/listening/presentation/widgets/listening_exercise_question_card.h"

#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/listening_styles.h"
#include "app/features/listening/presentation/widgets/listening_answer_review_chip.h"
#include "app/features/listening/presentation/widgets/listening_plus_minus_selector.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ListeningExerciseQuestionCard::ListeningExerciseQuestionCard(ListeningExerciseQuestionCardProps props)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), props_(std::move(props)) {
  ensureListeningStyles();
  zrAddClasses(*this, {"zr-question-card"});
  auto* number = Gtk::make_managed<Gtk::Box>();
  zrAddClasses(*number, {"zr-question-number"});
  auto* n = zrLabel(std::to_string(props_.number));
  number->set_size_request(28, 28);
  number->set_center_widget(*n);
  number->set_valign(Gtk::ALIGN_START);
  number->set_halign(Gtk::ALIGN_START);
  number->set_hexpand(false);
  pack_start(*number, Gtk::PACK_SHRINK);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  column_->set_hexpand(true);
  auto* prompt = shownLabel(props_.question.prompt, {"zr-body-large"}, kShownParagraphMaxChars);
  prompt->set_xalign(0);
  prompt->set_line_wrap(true);
  column_->pack_start(*prompt, Gtk::PACK_SHRINK);
  // Without a callback selector_ stays null for the card's whole life, and update() and selector()
  // both allow for that.
  if (props_.onAnswerSelected) {
    const auto options = listeningOptionsForQuestion(props_.question, props_.plusLabel, props_.minusLabel);
    selector_ = Gtk::make_managed<ListeningPlusMinusSelector>(props_.selectedAnswer, options, props_.onAnswerSelected);
    // Named per question and option: the walks and the sweep find each chip by its name.
    for (std::size_t i = 0; i < options.size() && i < selector_->chips().size(); ++i) {
      // Chips and options share one order, so index i pairs them: question "q1" with option "a"
      // gives "listening-answer-q1-a".
      selector_->chips()[i]->set_name("listening-answer-" + props_.question.id + "-" + options[i].id);
    }
    selector_->set_no_show_all(true);  // hidden while the answers are checked and once they are
    column_->pack_start(*selector_, Gtk::PACK_SHRINK);
  }
  pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // The card's own show_all_children() passes over the selector, so its chips are shown here;
  // update() then decides whether the selector itself is visible.
  if (selector_) selector_->show_all_children();
  update(props_.reviewMode, props_.selectedAnswer, props_.expectedAnswer, props_.selectable);
}

ListeningPlusMinusSelector* ListeningExerciseQuestionCard::selector() const {
  return selector_ && selector_->get_visible() ? selector_ : nullptr;
}

void ListeningExerciseQuestionCard::update(bool reviewMode, const std::optional<std::string>& selectedAnswer,
                                           const std::optional<std::string>& expectedAnswer, bool selectable) {
  // Has to be worked out before props_ is overwritten below, or the comparison would find no
  // difference. In the constructor's call the arguments are props_ itself, so this is false; a
  // card built in review mode still gets its chip because chip_ is null.
  const bool chipChanged = reviewMode != props_.reviewMode || selectedAnswer != props_.selectedAnswer ||
                           expectedAnswer != props_.expectedAnswer;
  props_.reviewMode = reviewMode;
  props_.selectedAnswer = selectedAnswer;
  props_.expectedAnswer = expectedAnswer;
  props_.selectable = selectable;
  if (selector_) {
    selector_->setSelected(selectedAnswer);
    selector_->set_visible(!reviewMode && selectable);
  }
  // The review chip says what was checked: a new one for each new check.
  if (chip_ && (chipChanged || !reviewMode)) {
    column_->remove(*chip_);
    delete chip_;
    chip_ = nullptr;
  }
  // An unanswered question still gets a chip, with ok false and no selected answer. Without an
  // expected answer there is nothing to compare, so no chip is made. An unchanged chip from an
  // earlier update is kept.
  if (reviewMode && expectedAnswer && !chip_) {
    const bool ok = selectedAnswer && isListeningAnswerCorrect(*expectedAnswer, *selectedAnswer);
    chip_ = Gtk::make_managed<ListeningAnswerReviewChip>(ok, selectedAnswer, *expectedAnswer, props_.plusLabel,
                                                         props_.minusLabel, props_.emptyLabel, props_.question.options);
    column_->pack_start(*chip_, Gtk::PACK_SHRINK);
    chip_->show_all();
  }
}

}  // namespace sorvani::app
