/*
 * Shows one card per notice, with its content and the situations linked to it in a single label.
 * Situations are the keys of the answers, so a notice finds its links by reverse lookup. update()
 * rewrites text, style and selection in place unless the review flag changed, while the expand
 * button works on its own through expanded_. Taps are passed to the owner through onTap_.
 */
#include "app/features/reading/presentation/reading_teil3_answer_pane.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingTeil3AnswerPane::ReadingTeil3AnswerPane(ReadingTeil3 teil, ReadingMatchPaneState state,
                                               std::function<void(const std::string&)> onNoticeTap)
    : teil_(std::move(teil)), state_(std::move(state)), onTap_(std::move(onNoticeTap)) {
  build();
}

// Appends the links as a further paragraph: a notice "X" linked to situations 1 and 4 gives "X", a
// newline, then the prefix and "1, 4". Being part of the same text, that line is cut and opened
// together with the content.
std::string ReadingTeil3AnswerPane::contentOf(const ReadingAnnouncementItem& a) const {
  auto links = readingLinksOf(state_.answers, a.id);
  if (links.empty()) return a.content;
  return a.content + "\n" + l10n().text("readingLinkedPrefix") + joined(links);
}

void ReadingTeil3AnswerPane::update(ReadingMatchPaneState state) {
  // Taken before the move, while state_ still holds the previous review flag.
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: verdicts replace the arrows
  for (const auto& a : teil_.announcements) {
    auto it = cards_.find(a.id);
    if (it == cards_.end()) continue;
    markSelected(*it->second.frame, state_.pendingId == a.id);
    // In this pane `line` is the whole content label and is never null, as fill() sets it for each
    // card.
    auto& content = *it->second.line;
    showText(content, contentOf(a), expanded_.count(a.id) > 0);
    const bool linked = !readingLinksOf(state_.answers, a.id).empty();
    auto style = content.get_style_context();
    // The classes are switched both ways because the label outlives the link: a notice that loses
    // its last situation must lose the linked look too.
    if (linked) {
      style->add_class("reading-links");
      style->add_class("linked");
    } else {
      style->remove_class("reading-links");
      style->remove_class("linked");
    }
  }
}

void ReadingTeil3AnswerPane::fill(Gtk::Box& column) {
  cards_.clear();
  for (const auto& a : teil_.announcements) {
    const std::string id = a.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*wrapLabel(readingLesenTeil3AnnouncementRowLabel(teil_.announcements, a) + ". " +
                                    shownText(a.title, kShownParagraphMaxChars),
                                {"reading-card-title"}),
                     false, false);
    auto links = readingLinksOf(state_.answers, id);
    // Used twice below, for the colour of the text and for the mark at the card's end.
    bool wrong = readingRightItemWrong(state_.answers, teil_.correctMatches, id, state_.review);
    auto* content = wrapLabel("");
    showText(*content, contentOf(a), expanded_.count(id) > 0);
    if (!links.empty()) zrAddClasses(*content, {"reading-links", wrong ? "wrong" : "linked"});
    body->pack_start(*content, false, false);
    // Holds a copy of the notice but calls contentOf() at click time, so the text shows the links
    // of that moment and not those from when the card was built.
    auto* expand = expandButton(id, expanded_.count(id) > 0, [this, id, content, a] {
      const bool open = !expanded_.erase(id);
      if (open) expanded_.insert(id);
      showText(*content, contentOf(a), open);
      if (auto it = cards_.find(id); it != cards_.end() && it->second.expand) showExpanded(*it->second.expand, open);
    });
    std::vector<Gtk::Widget*> trailing{expand};
    if (!state_.review) {
      trailing.push_back(glyph("go-next-symbolic"));
      // The arrow was pushed last, so back() is the arrow and not the expand button.
      trailing.back()->set_margin_end(12);
    } else if (!links.empty()) {
      // A notice nobody chose gets no mark, as it was neither right nor wrong.
      trailing.push_back(reviewMark(wrong));
    }
    std::function<void()> tap;
    // In review `tap` stays empty and the card can't be pressed, though its expand button still
    // works.
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id, trailing);
    cards_[id] = {frame, content, expand};
    column.pack_start(*frame, false, false);
  }
}

}  // namespace sorvani::app
