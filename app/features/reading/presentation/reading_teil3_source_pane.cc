/*
 * Shows one card per situation with the letter of the notice chosen for it. While answering, a tap
 * goes to the owner through onTap_, and the new state comes back through update(), which changes
 * selection and state line in place. When the review flag changes the cards are rebuilt, and a
 * verdict line replaces the state line wherever a solution exists.
 */
#include "app/features/reading/presentation/reading_teil3_source_pane.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/lesen_match_review_line.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingTeil3SourcePane::ReadingTeil3SourcePane(ReadingTeil3 teil, ReadingMatchPaneState state, std::string placeholder,
                                               std::function<void(const std::string&)> onSituationTap)
    : teil_(std::move(teil)),
      state_(std::move(state)),
      placeholder_(std::move(placeholder)),
      onTap_(std::move(onSituationTap)) {
  build();
}

void ReadingTeil3SourcePane::update(ReadingMatchPaneState state) {
  // Old and new flag have to be compared here, because the next line discards the old one.
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: the cards stop taking taps
  // Goes over the cards and not the answers, so a situation whose answer was removed is refreshed
  // as well.
  for (const auto& [id, card] : cards_) {
    markSelected(*card.frame, state_.pendingId == id);
    auto chosen = state_.answers.find(id);
    // Answers hold notice ids, while the reader sees letters, so the id is translated against the
    // announcements before it is shown.
    showLine(card.line, chosen == state_.answers.end()
                            ? std::string()
                            : l10n().text("readingChosenPrefix") +
                                  readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, chosen->second));
  }
}

void ReadingTeil3SourcePane::fill(Gtk::Box& column) {
  cards_.clear();
  for (const auto& s : teil_.situations) {
    const std::string id = s.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*wrapLabel(id + ". " + shownText(s.content, kShownReadingMaxChars), {"reading-card-title"}), false,
                     false);
    auto chosen = state_.answers.find(id);
    auto correct = teil_.correctMatches.find(id);
    // Stays null if the review line is built. update() can still run over such a card, since
    // showLine() ignores a null line.
    Gtk::Label* line = nullptr;
    // Both conditions matter: a situation without an entry in correctMatches falls through to the
    // state line, so `correct` is never dereferenced at the end of the map.
    if (state_.review && correct != teil_.correctMatches.end()) {
      // No answer means no letter: the optional stays empty and the verdict passed on is false.
      std::optional<std::string> chosenLabel;
      if (chosen != state_.answers.end()) {
        chosenLabel = readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, chosen->second);
      }
      body->pack_start(*Gtk::make_managed<LesenMatchReviewLine>(
                           chosen != state_.answers.end() && chosen->second == correct->second, chosenLabel,
                           readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, correct->second), placeholder_),
                       false, false);
    } else {
      line = stateLine(*body, {"reading-chosen"});
      line->set_margin_top(0);
      // If nothing is chosen the line is packed but remains hidden, ready for update() to fill.
      if (chosen != state_.answers.end()) {
        showLine(line, l10n().text("readingChosenPrefix") +
                           readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, chosen->second));
      }
    }
    std::function<void()> tap;
    // Leaving `tap` empty is what turns off pressing in review; the handler itself has no check
    // for it.
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id);
    // No expand button here: situations are shown in full, so update() has just frame and line to
    // change.
    cards_[id] = {frame, line, nullptr};
    column.pack_start(*frame, false, false);
  }
}

}  // namespace sorvani::app
