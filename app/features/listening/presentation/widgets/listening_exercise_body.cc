/*
 * Builds one question card per question in the constructor and keeps those cards; after that
 * update() pushes each state into the existing widgets. The audio card is the part that comes and
 * goes: update() creates, refreshes or deletes it, and arrange() then decides which box holds it.
 * A click on an answer leaves through onAnswer with the question's id, and the chips change their
 * mark when the owner calls update() with the new answers.
 */
#include "app/features/listening/presentation/widgets/listening_exercise_body.h"

#include "app/features/listening/presentation/widgets/listening_exercise_question_card.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// An id missing from the map becomes nullopt, which the question card takes as "not answered" or,
// for the answer key, as "no expected answer".
std::optional<std::string> answerOf(const ListeningAnswers& answers, const std::string& questionId) {
  if (auto it = answers.find(questionId); it != answers.end()) return it->second;
  return std::nullopt;
}

}  // namespace

ListeningExerciseBody::ListeningExerciseBody(
    const std::vector<ListeningQuestion>& questions,
    std::function<void(const std::string& questionId, const std::string& optionId)> onAnswer,
    const ListeningExerciseBodyState& state)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), questions_(questions) {
  const auto& l = zrL10n();
  // Two equal halves when wide; a hidden half leaves the whole width to the other.
  set_homogeneous(true);
  left_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  left_->set_margin_start(24);
  left_->set_margin_end(16);
  left_->set_margin_top(16);
  // The recording's card scrolls in its half: with a long prompt it would otherwise ask for
  // more height than the screen has, and the window would grow past it.
  leftHalf_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  leftHalf_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  leftHalf_->add(*left_);
  // show_all_children() skips this half and everything in it, so its visibility stays with
  // arrange(). The child fetched next is the viewport that add() puts around the plain box; it and
  // left_ must be shown by hand, or the half would appear empty.
  leftHalf_->set_no_show_all(true);
  leftHalf_->get_child()->show();
  left_->show();
  pack_start(*leftHalf_, Gtk::PACK_EXPAND_WIDGET);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  separator_ = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
  separator_->set_no_show_all(true);
  right->pack_start(*separator_, Gtk::PACK_SHRINK);
  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* pad = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  pad->set_margin_start(16);
  pad->set_margin_end(16);
  pad->set_margin_top(16);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto* heading = zrLabel(l.text("listeningQuestions"), {"zr-title-medium", "zr-bold"});
  heading->set_xalign(0);
  list->pack_start(*heading, Gtk::PACK_SHRINK);
  int n = 0;
  for (const auto& q : questions_) {
    ListeningExerciseQuestionCardProps qp;
    qp.number = ++n;
    qp.question = q;
    qp.reviewMode = state.reviewing;
    qp.selectedAnswer = answerOf(state.answers, q.id);
    qp.expectedAnswer = answerOf(state.answerKey, q.id);
    qp.plusLabel = l.text("listeningPlusLabel");
    qp.minusLabel = l.text("listeningMinusLabel");
    qp.selectable = state.selectable;
    std::string qid = q.id;
    // The lambda outlives this loop, so it holds its own copies of the id and the callback. It is
    // set for each card, which is why each question card here builds a selector.
    qp.onAnswerSelected = [onAnswer, qid](const std::string& option) { onAnswer(qid, option); };
    auto* card = Gtk::make_managed<ListeningExerciseQuestionCard>(std::move(qp));
    cards_.push_back(card);
    list->pack_start(*card, Gtk::PACK_SHRINK);
  }
  list->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_SHRINK, 40);  // room for the action button
  column_->pack_start(*list, Gtk::PACK_SHRINK);
  pad->pack_start(*column_, Gtk::PACK_SHRINK);
  scroller_->add(*pad);
  right->pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // Must come after the boxes and cards exist: this first call creates the audio card, if the
  // state has one, and sets the visibility that show_all_children() left alone.
  update(state);
}

void ListeningExerciseBody::update(const ListeningExerciseBodyState& state) {
  // A new card goes to the top of the question column first; arrange() below moves it to the left
  // half when the window is wide.
  if (state.card && !card_) {
    card_ = Gtk::make_managed<ListeningExerciseAudioCard>(*state.card);
    card_->show();
    column_->pack_start(*card_, Gtk::PACK_SHRINK);
    column_->reorder_child(*card_, 0);
  } else if (state.card) {
    card_->update(*state.card);
  } else if (card_) {
    // Taken out of its box before the delete, and the pointer cleared, because arrange() and
    // card() both read a null card_ as "no card".
    if (auto* parent = card_->get_parent()) parent->remove(*card_);
    delete card_;
    card_ = nullptr;
  }
  // cards_ was filled in the order of questions_, so the same index means the same question.
  for (std::size_t i = 0; i < cards_.size() && i < questions_.size(); ++i) {
    const auto& id = questions_[i].id;
    cards_[i]->update(state.reviewing, answerOf(state.answers, id), answerOf(state.answerKey, id), state.selectable);
  }
  arrange(state.narrow);
}

void ListeningExerciseBody::arrange(bool narrow) {
  const bool halves = card_ && !narrow;
  leftHalf_->set_visible(halves);
  separator_->set_visible(halves);
  if (!card_) return;
  Gtk::Container* want = halves ? static_cast<Gtk::Container*>(left_) : column_;
  auto* parent = card_->get_parent();
  // Already in the right box: leaving it there spares the card a removal that would cost it the
  // focus on each update.
  if (parent == want) return;
  // A managed widget taken out of its container lives on until it is added again.
  if (parent) parent->remove(*card_);
  if (halves) {
    left_->pack_start(*card_, Gtk::PACK_SHRINK);
  } else {
    column_->pack_start(*card_, Gtk::PACK_SHRINK);
    column_->reorder_child(*card_, 0);
  }
}

}  // namespace sorvani::app
