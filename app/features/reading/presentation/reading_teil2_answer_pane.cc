/*
 * Shows numbered questions, each a card with one group of radio buttons, and keeps the buttons in
 * step with answers_. A click reports question and option through onChoice_ without storing
 * anything; the owner answers with update(), which resets the buttons or, when review changes,
 * rebuilds the cards. filling_ marks the stretches where code moves the buttons, so that those
 * changes aren't taken for the user's.
 */
#include "app/features/reading/presentation/reading_teil2_answer_pane.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingTeil2AnswerPane::ReadingTeil2AnswerPane(ReadingTeil2 teil, ReadingAnswerMap answers, bool review, bool locked,
                                               std::function<void(const std::string&, const std::string&)> onChoice)
    : teil_(std::move(teil)),
      answers_(std::move(answers)),
      review_(review),
      locked_(locked),
      onChoice_(std::move(onChoice)) {
  build();
}

void ReadingTeil2AnswerPane::update(ReadingAnswerMap answers, bool review, bool locked) {
  const bool rebuild = review != review_;
  answers_ = std::move(answers);
  review_ = review;
  locked_ = locked;
  // A change of locked_ alone needs no rebuild, as the click handlers read it when they run.
  if (rebuild) return build();  // once, when the review starts: the options show their verdicts
  showAnswers();
}

void ReadingTeil2AnswerPane::showAnswers() {
  filling_ = true;
  for (const auto& [qid, q] : questions_) {
    auto chosen = answers_.find(qid);
    // Fallback for a question without an answer, or with an answer that names no option of it.
    Gtk::RadioButton* active = q.none;
    if (chosen != answers_.end()) {
      if (auto it = q.options.find(chosen->second); it != q.options.end()) active = it->second;
    }
    // Activating one button switches off the rest of its group, so no other button has to be
    // touched.
    if (!active->get_active()) active->set_active(true);
  }
  filling_ = false;
}

void ReadingTeil2AnswerPane::fill(Gtk::Box& column) {
  filling_ = true;
  questions_.clear();
  int n = 0;
  for (const auto& q : teil_.questions) {
    ++n;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(
        *wrapLabel(std::to_string(n) + ". " + shownText(q.content, kShownParagraphMaxChars), {"reading-question"}),
        false, false);
    auto chosen = answers_.find(q.id);
    Gtk::RadioButton::Group group;
    // An invisible member keeps the group without a selection while nothing is chosen.
    auto* none = Gtk::make_managed<Gtk::RadioButton>(group);
    none->set_no_show_all(true);
    none->set_active(true);
    body->pack_start(*none, false, false);
    // The reference stays good while more questions are added, because std::map doesn't move its
    // entries.
    auto& radios = questions_[q.id];
    radios.none = none;
    int i = 0;
    for (const auto& o : q.options) {
      auto* r = Gtk::make_managed<Gtk::RadioButton>(group);
      r->set_name("option-" + q.id + "-" + o.id);
      auto* label = wrapLabel(readingLesenLetterLabel(i) + ". " + shownText(o.content, kShownParagraphMaxChars));
      // With "a" correct and "b" chosen, a gets the correct mark, b the wrong one and the others
      // none. If "a" was chosen, only the first branch applies.
      if (review_ && o.id == q.correctOptionId) zrAddClasses(*label, {"reading-option-correct"});
      else if (review_ && chosen != answers_.end() && chosen->second == o.id)
        zrAddClasses(*label, {"reading-option-wrong"});
      r->add(*label);
      if (chosen != answers_.end() && chosen->second == o.id) r->set_active(true);
      radios.options[o.id] = r;
      const std::string qid = q.id, oid = o.id;
      r->signal_toggled().connect([this, r, qid, oid] {
        // A click toggles two buttons, the one switched off and the one switched on; only the
        // second counts as a choice.
        if (filling_ || !r->get_active()) return;
        if (locked_ || review_) {
          // By now the click has already moved the selection, so it has to be put back. filling_
          // keeps that from landing in this handler again.
          showAnswers();  // the stored answer again
          return;
        }
        if (onChoice_) onChoice_(qid, oid);
      });
      body->pack_start(*r, false, false);
      ++i;
    }
    // The empty onTap keeps the radio buttons from being nested inside a card button.
    column.pack_start(*card("q-" + q.id, body, {}, false), false, false);
  }
  filling_ = false;
}

}  // namespace sorvani::app
