/*
 * Keeps a vertically scrolling column of cards and the helpers that change those cards in place.
 * build() makes a fresh column, lets the subclass's fill() pack cards into it, then shows the
 * result. fill() puts a card together with card(), expandButton() and stateLine(); the show and
 * mark helpers serve both that first fill and later changes. The column owns its widgets, so a
 * pointer a subclass keeps into it is good only until the next build().
 */
#include "app/features/reading/presentation/reading_pane_base.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

// Leaves build() to the subclass constructors: fill() is pure virtual, so it can't be reached
// while the base is being constructed.
ReadingPaneBase::ReadingPaneBase() {
  ensureReadingStyles();
  zrAddClasses(*this, {"reading-pane"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_hexpand(true);
  set_vexpand(true);
}

void ReadingPaneBase::build() {
  if (auto* old = column_) {
    remove();
    delete old;
  }
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column_->set_margin_start(16);
  column_->set_margin_end(16);
  column_->set_margin_top(16);
  // Room under the last card: scrolled to the end, it comes out from under the round check
  // button that floats over the pane's lower right corner.
  column_->set_margin_bottom(96);
  fill(*column_);
  add(*column_);
  // Passes over widgets marked no_show_all, which is how a state line without text stays hidden.
  show_all();
}

Gtk::Box* ReadingPaneBase::card(const std::string& itemId, Gtk::Widget* body, std::function<void()> onTap,
                                bool selected, std::vector<Gtk::Widget*> trailing) {
  auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  zrAddClasses(*frame, {"reading-card"});
  markSelected(*frame, selected);
  // The button wraps only the body. Trailing widgets stay outside it, so pressing the expand
  // button doesn't run onTap as well.
  if (onTap) {
    auto* main = Gtk::make_managed<Gtk::Button>();
    zrAddClasses(*main, {"reading-card-main"});
    main->set_name("card-" + itemId);
    main->add(*body);
    main->set_relief(Gtk::RELIEF_NONE);
    main->signal_clicked().connect(std::move(onTap));
    frame->pack_start(*main, true, true);
  } else {
    body->set_margin_start(16);
    body->set_margin_top(12);
    body->set_margin_bottom(12);
    body->set_margin_end(12);
    frame->pack_start(*body, true, true);
  }
  for (auto* t : trailing) frame->pack_start(*t, false, false);
  return frame;
}

void ReadingPaneBase::markSelected(Gtk::Widget& frame, bool selected) {
  auto style = frame.get_style_context();
  if (selected) style->add_class("reading-selected");
  else style->remove_class("reading-selected");
}

Gtk::Button* ReadingPaneBase::expandButton(const std::string& itemId, bool expanded, std::function<void()> onToggle) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  zrAddClasses(*b, {"reading-expand"});
  b->set_name("expand-" + itemId);
  b->set_valign(Gtk::ALIGN_CENTER);
  b->set_margin_end(8);
  showExpanded(*b, expanded);
  b->signal_clicked().connect(std::move(onToggle));
  return b;
}

void ReadingPaneBase::showExpanded(Gtk::Button& button, bool expanded) {
  if (auto* old = button.get_child()) {
    button.remove();
    delete old;
  }
  auto* g = glyph(expanded ? "pan-up-symbolic" : "pan-down-symbolic");
  button.add(*g);
  // Needed when a click swaps the arrow: by then the show_all() of build() has already run.
  g->show();
  zrAccessible(&button, l10n().text(expanded ? "readingCollapse" : "readingExpand"));
  button.set_tooltip_text(l10n().text(expanded ? "readingCollapse" : "readingExpand"));
}

// Collapsing cuts twice. With kCollapsedLines at 4, a six-paragraph text first loses its last two
// paragraphs, then each of the four left is ellipsized after 4 wrapped lines, so at most 16 lines
// show. Opening sets the limit back to -1, meaning none.
void ReadingPaneBase::showText(Gtk::Label& label, const std::string& text, bool expanded) {
  setShownText(label, expanded ? text : firstParagraphs(text, kCollapsedLines), kShownReadingMaxChars);
  label.set_lines(expanded ? -1 : kCollapsedLines);
  label.set_ellipsize(expanded ? Pango::ELLIPSIZE_NONE : Pango::ELLIPSIZE_END);
}

void ReadingPaneBase::showLine(Gtk::Label* line, const std::string& text) {
  // Cards showing a review line pass null here.
  if (!line) return;
  setShownText(*line, text, kShownParagraphMaxChars);
  line->set_visible(!text.empty());
}

Gtk::Label* ReadingPaneBase::stateLine(Gtk::Box& body, std::initializer_list<const char*> classes) {
  auto* l = wrapLabel("", classes);
  l->set_no_show_all(true);
  l->set_margin_top(4);
  body.pack_start(*l, false, false);
  return l;
}

}  // namespace sorvani::app
