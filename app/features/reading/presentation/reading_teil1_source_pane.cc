/*
 * Shows one card per text with sender, receiver, body and the heading chosen for it. Outside
 * review a state line names the choice and update() rewrites it in place; in review a verdict line
 * takes its place where a solution is known. Tapping a card reports its id through onTap_, while
 * opening a long body is handled here, in expanded_.
 */
#include "app/features/reading/presentation/reading_teil1_source_pane.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/lesen_match_review_line.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingTeil1SourcePane::ReadingTeil1SourcePane(ReadingTeil1 teil, ReadingMatchPaneState state, std::string placeholder,
                                               std::function<void(const std::string&)> onTextTap)
    : teil_(std::move(teil)),
      state_(std::move(state)),
      placeholder_(std::move(placeholder)),
      onTap_(std::move(onTextTap)) {
  build();
}

void ReadingTeil1SourcePane::update(ReadingMatchPaneState state) {
  // Must be read before state_ is replaced, or the two flags would always match.
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: the cards stop taking taps
  for (const auto& [id, card] : cards_) {
    markSelected(*card.frame, state_.pendingId == id);
    auto chosen = state_.answers.find(id);
    // A text missing from the answers gets an empty string, so a withdrawn choice hides its line
    // again.
    showLine(card.line,
             chosen == state_.answers.end()
                 ? std::string()
                 : l10n().text("readingChosenPrefix") + readingLesenTeil1TitleIdToLetter(teil_.titles, chosen->second));
  }
}

void ReadingTeil1SourcePane::fill(Gtk::Box& column) {
  const auto& t = l10n();
  cards_.clear();
  for (const auto& text : teil_.texts) {
    const std::string id = text.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body->pack_start(*wrapLabel(id + ".", {"reading-card-title"}), false, false);
    // Remembers whether a sender or receiver line was packed, as only then does the body need a
    // gap above it.
    bool lines = false;
    if (!blank(text.von)) {
      body->pack_start(*wrapLabel(t.text("readingSenderPrefix") + ": " + text.von), false, false);
      lines = true;
    }
    if (!blank(text.an)) {
      body->pack_start(*wrapLabel(t.text("readingReceiverPrefix") + ": " + text.an), false, false);
      lines = true;
    }
    auto* bodyText = wrapLabel("");
    showText(*bodyText, text.displayBody(), expanded_.count(id) > 0);
    if (lines) bodyText->set_margin_top(4);
    body->pack_start(*bodyText, false, false);
    auto chosen = state_.answers.find(id);
    auto correct = teil_.correctMatches.find(id);
    Gtk::Label* line = nullptr;
    // A text with no entry in correctMatches has nothing to be judged against and keeps the plain
    // state line, even in review.
    if (state_.review && correct != teil_.correctMatches.end()) {
      // Stays empty for an unanswered text, which also counts as not correct in the test below.
      std::optional<std::string> chosenLabel;
      if (chosen != state_.answers.end()) chosenLabel = readingLesenTeil1TitleIdToLetter(teil_.titles, chosen->second);
      auto* review = Gtk::make_managed<LesenMatchReviewLine>(
          chosen != state_.answers.end() && chosen->second == correct->second, chosenLabel,
          readingLesenTeil1TitleIdToLetter(teil_.titles, correct->second), placeholder_);
      review->set_margin_top(4);
      body->pack_start(*review, false, false);
    } else {
      line = stateLine(*body, {"reading-chosen"});
      if (chosen != state_.answers.end()) {
        showLine(line, t.text("readingChosenPrefix") + readingLesenTeil1TitleIdToLetter(teil_.titles, chosen->second));
      }
    }
    std::function<void()> tap;
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* expand = expandButton(id, expanded_.count(id) > 0, [this, id, bodyText, full = text.displayBody()] {
      // erase() returns how many ids it removed. On a closed text that is 0, so `open` is true and
      // the id goes in; on the next click it is 1 and the text closes.
      const bool open = !expanded_.erase(id);
      if (open) expanded_.insert(id);
      showText(*bodyText, full, open);
      // Looks the button up by id, since `expand` has no value yet when this lambda captures.
      if (auto it = cards_.find(id); it != cards_.end() && it->second.expand) showExpanded(*it->second.expand, open);
    });
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id, {expand});
    // `line` is null when the review line was built, and showLine() accepts that.
    cards_[id] = {frame, line, expand};
    column.pack_start(*frame, false, false);
  }
}

}  // namespace sorvani::app
