/*
 * Shows one card per heading, each with the texts linked to it. The answers map text ids to
 * heading ids, so both fill() and update() look the links up in reverse with readingLinksOf().
 * Taps go out through onTap_ and change nothing here; the pane moves on when its owner calls
 * update().
 */
#include "app/features/reading/presentation/reading_teil1_answer_pane.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingTeil1AnswerPane::ReadingTeil1AnswerPane(ReadingTeil1 teil, ReadingMatchPaneState state,
                                               std::function<void(const std::string&)> onHeadingTap)
    : teil_(std::move(teil)), state_(std::move(state)), onTap_(std::move(onHeadingTap)) {
  build();
}

void ReadingTeil1AnswerPane::update(ReadingMatchPaneState state) {
  // Compared before the move below overwrites state_. A change in either direction rebuilds.
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: verdicts replace the arrows
  for (const auto& [id, card] : cards_) {
    // Selection is set on every card, which also clears the mark from the heading that was pending
    // before.
    markSelected(*card.frame, state_.pendingId == id);
    auto links = readingLinksOf(state_.answers, id);
    // A heading can have several texts: links "1" and "3" give the prefix followed by "1, 3". With
    // no links the empty string hides the line.
    showLine(card.line, links.empty() ? std::string() : l10n().text("readingLinkedPrefix") + joined(links));
  }
}

void ReadingTeil1AnswerPane::fill(Gtk::Box& column) {
  cards_.clear();
  for (const auto& title : teil_.titles) {
    const std::string id = title.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*wrapLabel(readingLesenTeil1TitleRowLabel(teil_.titles, title) + ". " +
                                    shownText(title.content, kShownParagraphMaxChars),
                                {"reading-card-title"}),
                     false, false);
    auto links = readingLinksOf(state_.answers, id);
    bool wrong = readingRightItemWrong(state_.answers, teil_.correctMatches, id, state_.review);
    auto* line = stateLine(*body, {"reading-links"});
    line->set_margin_top(0);
    if (wrong) zrAddClasses(*line, {"wrong"});
    if (!links.empty()) showLine(line, l10n().text("readingLinkedPrefix") + joined(links));
    // In review only a heading that was chosen gets a verdict: one nobody chose was neither right nor wrong.
    std::vector<Gtk::Widget*> trailing;
    if (!state_.review) {
      trailing.push_back(glyph("go-next-symbolic"));
      trailing.back()->set_margin_end(12);
    } else if (!links.empty()) {
      trailing.push_back(reviewMark(wrong));
    }
    // Left empty in review, which makes card() build a frame without a button.
    std::function<void()> tap;
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id, trailing);
    cards_[id] = {frame, line, nullptr};
    column.pack_start(*frame, false, false);
  }
}

}  // namespace sorvani::app
