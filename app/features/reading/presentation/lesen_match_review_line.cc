/*
 * Builds a row of labels that compares the learner's match with the right one, and keeps the same
 * words as plain text for text(). The constructor does the whole work; the row has no update path,
 * so a changed answer needs a new widget.
 */
#include "app/features/reading/presentation/lesen_match_review_line.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

LesenMatchReviewLine::LesenMatchReviewLine(bool correct, const std::optional<std::string>& chosen,
                                           const std::string& correctLabel, const std::string& placeholder)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
  ensureReadingStyles();
  // Packs one label and appends its words to text_, with a space between entries, so the text
  // follows the order on screen.
  auto add = [&](const std::string& text, const char* cls, bool struck = false) {
    auto* l = zrLabel(text, {cls});
    if (struck) {
      auto attrs = Pango::AttrList();
      auto strike = Pango::Attribute::create_attr_strikethrough(true);
      attrs.insert(strike);
      l->set_attributes(attrs);
    }
    pack_start(*l, false, false);
    text_ += (text_.empty() ? "" : " ") + text;
  };
  // An empty string counts as no choice, just like an absent one.
  bool hasChosen = chosen && !chosen->empty();
  if (correct && hasChosen) {
    add(*chosen, "reading-review-chosen");
  } else if (!correct && hasChosen && !correctLabel.empty()) {
    // With "A" chosen and "B" right, this gives a struck "A" followed by "B", and text() returns
    // "A B".
    add(*chosen, "reading-review-wrong", true);
    add(correctLabel, "reading-review-correct");
  } else {
    // With nothing chosen and "B" right, the default placeholder gives a dash followed by "B".
    add(placeholder, "reading-review-wrong");
    if (!correctLabel.empty()) add(correctLabel, "reading-review-correct");
  }
}

}  // namespace sorvani::app
