/*
 * Turns a writing task into a flat, ordered list of (kind, text) lines and draws that list as one
 * scrolling column. writingBriefLines decides what appears and in which order without touching a
 * widget; the panel's constructor calls it once and only picks a box and style classes for each
 * kind. Letter and contact lines share one letter box and points share another, while the rest go
 * straight into the column. No task data is kept after construction, so a changed task needs a new
 * panel.
 */
#include "app/features/writing/presentation/writing_exam_brief_panel.h"

#include <initializer_list>

#include "app/features/writing/domain/writing_correction.h"
#include "app/features/writing/presentation/writing_style.h"
#include "app/ui/widgets/zr_exam_letter_document.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// Single fields are dropped when blank and trimmed otherwise; list entries (features, contact
// lines, points, checks) pass through as they are, so a blank entry still gives a line.
std::vector<WritingBriefLine> writingBriefLines(const WritingExamBriefPanelProps& props) {
  using K = WritingBriefLine::Kind;
  const auto& p = props.payload;
  std::vector<WritingBriefLine> out;
  if (!isBlank(p.intro)) out.push_back({K::intro, trimmed(p.intro)});
  if (p.stimulus) {
    const auto& s = *p.stimulus;
    if (!isBlank(s.heading)) out.push_back({K::letterHeading, trimmed(s.heading)});
    if (!isBlank(s.body)) out.push_back({K::letterBody, trimmed(s.body)});
    for (const auto& f : s.features) out.push_back({K::letterFeature, "• " + f});
    if (!isBlank(s.callToAction)) out.push_back({K::letterCta, trimmed(s.callToAction)});
    if (s.contact) {
      if (!isBlank(s.contact->name)) out.push_back({K::contactName, trimmed(s.contact->name)});
      for (const auto& l : s.contact->lines) out.push_back({K::contactLine, l});
    }
  }
  if (!isBlank(p.taskInstructions)) out.push_back({K::instructions, trimmed(p.taskInstructions)});
  // An order given in the props replaces the payload's points as a whole, even when it is empty.
  // Numbers come from the place in the chosen list: {"B", "A"} reads "1. B", "2. A".
  const auto& points = props.bulletOrder ? *props.bulletOrder : p.bulletPoints;
  for (std::size_t i = 0; i < points.size(); ++i) out.push_back({K::point, std::to_string(i + 1) + ". " + points[i]});
  if (!isBlank(p.closingReminder)) out.push_back({K::reminder, trimmed(p.closingReminder)});
  if (props.checklistItems)
    for (const auto& c : *props.checklistItems) out.push_back({K::check, "✓ " + c});
  // The fallback depends on the payload's own parts alone; a closing reminder or checklist items
  // do not hold it back, so it can follow them as the last line.
  if (p.intro.empty() && p.taskInstructions.empty() && !p.stimulus && p.bulletPoints.empty() &&
      !isBlank(props.fallbackPrompt))
    out.push_back({K::fallback, trimmed(props.fallbackPrompt)});
  return out;
}

namespace {
Gtk::Label* line(const std::string& t, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(t, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  // Breaks inside a word only when the word alone is wider than the line; the panel has no
  // sideways scrolling to reach the rest.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_selectable(false);
  return l;
}
}  // namespace

WritingExamBriefPanel::WritingExamBriefPanel(WritingExamBriefPanelProps props) {
  ensureWritingStyles();
  set_name("writing-brief");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  using K = WritingBriefLine::Kind;
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->set_margin_start(static_cast<int>(props.horizontalPadding));
  col->set_margin_end(static_cast<int>(props.horizontalPadding));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  Gtk::Box* letter = nullptr;
  Gtk::Box* points = nullptr;
  for (const auto& l : writingBriefLines(props)) {
    bool inLetter = l.kind == K::letterHeading || l.kind == K::letterBody || l.kind == K::letterFeature ||
                    l.kind == K::letterCta || l.kind == K::contactName || l.kind == K::contactLine;
    // Made on the first letter line, so a task without letter lines shows no empty letter. The box
    // sits in the column where that first line falls.
    if (inLetter && !letter) {
      letter = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      col->pack_start(*Gtk::make_managed<ZrExamLetterDocument>(*letter), Gtk::PACK_SHRINK);
    }
    if (l.kind == K::point && !points) {
      points = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      points->set_name("writing-brief-points");
      col->pack_start(*points, Gtk::PACK_SHRINK);
    }
    // letter and points are set in their cases because the two checks above cover the same kinds;
    // a new kind drawn into the letter must be added to inLetter as well.
    switch (l.kind) {
      case K::letterHeading:
        letter->pack_start(*line(shownText(l.text, kShownParagraphMaxChars), {"zr-title-medium", "zr-bold"}),
                           Gtk::PACK_SHRINK);
        break;
      case K::letterBody:
      case K::letterCta:
      case K::letterFeature:
      case K::contactName:
      case K::contactLine:
        letter->pack_start(*line(shownText(l.text, kShownParagraphMaxChars), {"zr-body-large"}), Gtk::PACK_SHRINK);
        break;
      case K::point:
        points->pack_start(*line(shownText(l.text, kShownParagraphMaxChars), {"zr-body-large"}), Gtk::PACK_SHRINK);
        break;
      case K::reminder:
        col->pack_start(*line(shownText(l.text, kShownParagraphMaxChars), {"zr-body-large", "zr-writing-italic"}),
                        Gtk::PACK_SHRINK);
        break;
      case K::check:
        col->pack_start(*line(shownText(l.text, kShownParagraphMaxChars), {"zr-body-medium", "zr-primary-text"}),
                        Gtk::PACK_SHRINK);
        break;
      default:
        col->pack_start(*line(shownText(l.text, kShownParagraphMaxChars), {"zr-body-large"}), Gtk::PACK_SHRINK);
        break;
    }
  }
  add(*col);
  show_all();
}

}  // namespace sorvani::app
