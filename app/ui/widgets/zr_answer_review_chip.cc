/*
 * Builds the chip that shows a checked answer. reviewChipSegments() decides which texts appear and
 * in what style, and the constructor turns them into Pango markup in a single label. The same
 * segments also give the plain text used as the accessible name.
 */
#include "app/ui/widgets/zr_answer_review_chip.h"

#include <cstdio>

#include <glibmm/markup.h>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// A correct answer gives one semibold segment. A wrong one gives the chosen text struck through,
// then the correct text in bold. Other combinations start with emptyLabel, followed by the correct
// text if there is one: wrong, nothing chosen and "dem" gives "—" and "dem".
std::vector<ReviewChipSegment> reviewChipSegments(bool correct, const std::string& chosenText,
                                                  const std::string& correctText, const std::string& emptyLabel) {
  using T = ReviewChipSegment::Tone;
  if (correct && !chosenText.empty()) return {{chosenText, T::primary, false, true, false}};
  if (!correct && !chosenText.empty() && !correctText.empty()) {
    return {{chosenText, T::error, false, false, true}, {correctText, T::primary, true, false, false}};
  }
  std::vector<ReviewChipSegment> out = {{emptyLabel, T::error, false, false, false}};
  if (!correctText.empty()) out.push_back({correctText, T::primary, true, false, false});
  return out;
}

LuckentextGapReviewChip::LuckentextGapReviewChip(bool correct, std::string chosenText, std::string correctText,
                                                 std::string emptyLabel)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      correct_(correct),
      segments_(reviewChipSegments(correct, chosenText, correctText, emptyLabel)) {
  ensureZrStyles();
  static bool styled = false;
  if (!styled) {
    styled = true;
    zrInstallStylesheet("review-chip.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  zrAddClasses(*this, {"zr-review-chip", correct ? "zr-ok" : "zr-bad"});
  set_halign(Gtk::ALIGN_START);
  auto* label = Gtk::make_managed<Gtk::Label>();
  const auto colors = zrDefaultColors();
  // Masks off the alpha byte, so 0xFF1A2B3C becomes #1A2B3C; the buffer holds exactly those seven
  // characters and the terminator.
  auto hex = [](Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c.argb & 0xFFFFFF));
    return std::string(buf);
  };
  std::string markup;
  for (const auto& s : segments_) {
    if (!markup.empty()) markup += " ";
    std::string open =
        "<span foreground=\"" + hex(s.tone == ReviewChipSegment::Tone::primary ? colors.primary : colors.error) + "\"";
    if (s.bold) open += " weight=\"bold\"";
    if (s.semibold) open += " weight=\"600\"";
    if (s.struck) open += " strikethrough=\"true\"";
    open += ">";
    // The text must be escaped, or an & or < in an answer would break the markup.
    markup += open + Glib::Markup::escape_text(s.text) + "</span>";
  }
  label->set_markup(markup);
  label->set_line_wrap(true);
  label->set_xalign(0);
  zrAddClasses(*label, {"zr-body-medium", correct ? "zr-primary-text" : "zr-error-text"});
  pack_start(*label, Gtk::PACK_SHRINK);
  label->get_accessible()->set_name(text());
  show_all_children();
}

std::string LuckentextGapReviewChip::text() const {
  std::string t;
  // Adds the blank before every segment but the first: "den" and "dem" give "den dem".
  for (const auto& s : segments_) t += (t.empty() ? "" : " ") + s.text;
  return t;
}

}  // namespace sorvani::app
