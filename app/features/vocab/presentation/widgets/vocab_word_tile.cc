/*
 * Builds a button showing one entry: a colour bar, a column of texts and fact chips, and a mark
 * for the learning status. The content is fixed once built, and a tap only calls onTap. The tile
 * starts invisible, and mapping it starts a tween that raises the opacity and brings rise_ down to
 * 0. on_draw turns rise_ into a downward shift, so the layout around the tile does not move
 * meanwhile.
 */
#include "app/features/vocab/presentation/widgets/vocab_word_tile.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/presentation/widgets/vocab_article_chip.h"
#include "app/features/vocab/presentation/widgets/vocab_fact_chip.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

VocabWordTile::VocabWordTile(const VocabEntry& entry, const std::string& lang, std::function<void()> onTap,
                             int position)
    : id_(entry.id) {
  set_name("vocab-word-tile");
  ensureVocabStyles();
  get_style_context()->add_class("vocab-tile");
  set_relief(Gtk::RELIEF_NONE);
  const Color accent = VocabStyle::entryAccent(entry);
  auto scheme = zrDefaultColors();
  const auto& t = vocabL10n();
  // The button holds a box instead of a text label, so screen readers get the lemma as its name.
  get_accessible()->set_name(shownText(entry.lemma));
  auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  auto* bar = Gtk::make_managed<Gtk::Box>();
  bar->set_size_request(5, -1);
  vocabWidgetCss(*bar, "background-color: " + vocabHex(accent) + "; border-radius: 15px 0 0 15px;");
  outer->pack_start(*bar, Gtk::PACK_SHRINK);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  col->set_margin_start(14);
  col->set_margin_end(8);
  col->set_margin_top(12);
  col->set_margin_bottom(12);
  auto* head = Gtk::make_managed<Gtk::FlowBox>();
  head->set_selection_mode(Gtk::SELECTION_NONE);
  head->set_max_children_per_line(6);
  auto* headBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  // Needs both: a noun stored without an article starts with its lemma.
  if (entry.pos == VocabPos::noun && entry.article)
    headBox->pack_start(*Gtk::make_managed<VocabArticleChip>(*entry.article, accent, false), Gtk::PACK_SHRINK);
  auto* lemma = shownLabel(entry.lemma, {"vocab-lemma"});
  lemma->set_name("vocab-tile-lemma");
  lemma->set_ellipsize(Pango::ELLIPSIZE_END);
  lemma->set_xalign(0);
  headBox->pack_start(*lemma, Gtk::PACK_SHRINK);
  if (entry.cefrLevel) {
    auto* lvl = shownLabel(*entry.cefrLevel, {"vocab-small", "vocab-muted"});
    vocabWidgetCss(*lvl, "border: 1px solid alpha(currentColor, 0.4); border-radius: 999px; padding: 0 6px;");
    headBox->pack_start(*lvl, Gtk::PACK_SHRINK);
  }
  (void)head;
  col->pack_start(*headBox, Gtk::PACK_SHRINK);
  std::string meanings;
  for (const auto& s : entry.senses) {
    auto m = VocabText::trim(s.meaningFor(lang));
    if (m.empty()) continue;
    // Added only when a meaning is already in place, so blank senses leave no doubled separators:
    // house, blank, home gives two meanings and one separator.
    if (!meanings.empty()) meanings += t.text("vocabMeaningsSeparator");
    meanings += shownText(m);
  }
  if (!meanings.empty()) {
    auto* m = shownLabel(meanings, {}, kShownParagraphMaxChars);
    m->set_name("vocab-tile-meanings");
    m->set_xalign(0);
    m->set_line_wrap(true);
    // GTK applies the line limit only when wrapping and ellipsizing are both on.
    m->set_lines(3);
    m->set_ellipsize(Pango::ELLIPSIZE_END);
    col->pack_start(*m, Gtk::PACK_SHRINK);
  }
  if (auto ex = entry.primaryExampleDe()) {
    auto* e = shownLabel(*ex, {"vocab-muted"}, kShownParagraphMaxChars);
    e->set_xalign(0);
    e->set_line_wrap(true);
    e->set_lines(2);
    e->set_ellipsize(Pango::ELLIPSIZE_END);
    vocabWidgetCss(*e, "font-style: italic;");
    col->pack_start(*e, Gtk::PACK_SHRINK);
  }
  auto facts = vocabFactsFor(t, entry);
  if (!facts.empty()) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(6);
    flow->set_row_spacing(6);
    flow->set_max_children_per_line(4);
    flow->set_can_focus(false);
    flow->set_halign(Gtk::ALIGN_START);
    for (const auto& f : facts) {
      auto* chip = Gtk::make_managed<VocabFactChip>(f, accent, true);
      flow->add(*chip);
    }
    // FlowBox wraps each chip in a focusable FlowBoxChild, so this runs after the chips are added;
    // keyboard focus then stays on the tile itself.
    flow->foreach ([](Gtk::Widget& child) { child.set_can_focus(false); });
    col->pack_start(*flow, Gtk::PACK_SHRINK);
  }
  outer->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
  // Status mark and border.
  Color border = accent.withOpacity(0.3);
  // Known replaces both border and mark, while learning sets only its mark and keeps the accent
  // border. Every other status falls to the chevron.
  Gtk::Widget* mark = nullptr;
  if (entry.progressStatus == VocabStatus::known) {
    border = scheme.tertiary.withOpacity(0.5);
    mark = Gtk::make_managed<VocabIcon>("check", 18, scheme.tertiary);
    vocabWidgetCss(*mark, "background-color: " + vocabRgba(scheme.tertiary, 0.15) + "; border-radius: 999px;");
    mark->set_name("vocab-tile-known");
  } else if (entry.progressStatus == VocabStatus::learning) {
    mark = Gtk::make_managed<VocabIcon>("refresh", 18, scheme.secondary);
    vocabWidgetCss(*mark, "background-color: " + vocabRgba(scheme.secondary, 0.15) + "; border-radius: 999px;");
    mark->set_name("vocab-tile-learning");
  } else {
    mark = Gtk::make_managed<VocabIcon>("chevron-right", 18, scheme.onSurfaceVariant);
    mark->set_name("vocab-tile-new");
  }
  mark->set_size_request(30, 30);
  mark->set_valign(Gtk::ALIGN_CENTER);
  mark->set_margin_end(12);
  outer->pack_start(*mark, Gtk::PACK_SHRINK);
  // The alpha is split off: the OR makes the colour opaque, and vocabRgba gets the opacity as its
  // own argument.
  vocabWidgetCss(*this, "border-color: " + vocabRgba(Color(border.argb | 0xFF000000), border.opacity()) + ";");
  add(*outer);
  signal_clicked().connect([onTap] {
    if (onTap) onTap();
  });
  // Entrance: fade in and rise, later tiles later (the 13th and after together).
  const int duration = 280 + 40 * std::clamp(position, 0, 12);
  // The duration above is 280 ms for position 0, 480 for 5 and 760 from 12 on. Each tile starts
  // when it is mapped, so a later one takes longer rather than waiting its turn.
  set_opacity(0);
  signal_map().connect_notify([this, duration] {
    // Mapping happens again whenever the tile is hidden and shown; one that is moving or has
    // arrived is left alone.
    if (enter_.running() || get_opacity() >= 1) return;
    enter_.start(
        *this, duration,
        [this](double v) {
          double e = easeOutCubic(v);
          set_opacity(e);
          // An eased value of 0.75 leaves the tile 4 px low.
          rise_ = 16 * (1 - e);
          queue_draw();
        },
        [this] {
          set_opacity(1);
          rise_ = 0;
          queue_draw();
        });
  });
}

// The rise is drawn, not laid out: the tile keeps its place in the grid while it moves in.
bool VocabWordTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (rise_ <= 0) return Gtk::Button::on_draw(cr);
  // The shift covers the whole button with its child, and restore keeps it from reaching whatever
  // is drawn next on the same context.
  cr->save();
  cr->translate(0, rise_);
  const bool handled = Gtk::Button::on_draw(cr);
  cr->restore();
  return handled;
}

}  // namespace sorvani::app
