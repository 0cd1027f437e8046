/*
 * Builds the widgets that present vocabulary entries, from small chips, a sense card and a tense
 * table to a filter row, a word tile, a tile grid and a progress ring. The constructors read their
 * data once and assemble child widgets, coloured by per-widget CSS or by Pango markup. A word tile
 * holds article and fact chips and reports a tap through its callback, as the filter row does for
 * a choice. Tile and ring start an animation when they are mapped; it updates a value that on_draw
 * reads. The grid derives its columns from the width, and measuring and placing must use the same
 * arithmetic.
 */
#include "app/features/vocab/presentation/widgets/vocab_display_controls.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

namespace {

// Text from entries goes through here before it is joined to markup; a bare & or < would make
// Pango reject the whole string.
std::string esc(const std::string& s) { return Glib::Markup::escape_text(s); }

// Eight bytes hold the hash, six digits and the closing null. The colour's opacity is dropped, so
// callers that need it pass it on separately; 255, 128, 0 gives #FF8000.
std::string hex(Color c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", c.red(), c.green(), c.blue());
  return b;
}

// The two opacities multiply: a colour that is itself half opaque, asked for at 0.12, comes out at
// 0.06.
std::string rgba(Color c, double opacity) {
  char b[64];
  std::snprintf(b, sizeof b, "rgba(%d,%d,%d,%.3f)", c.red(), c.green(), c.blue(), opacity * c.opacity());
  return b;
}

}  // namespace

// The large flag changes font size and padding together; colours, border width and corner radius
// are the same in both sizes.
VocabArticleChip::VocabArticleChip(const std::string& article, Color accent, bool large) {
  set_name("vocab-article-chip");
  set_text(article);
  set_valign(Gtk::ALIGN_CENTER);
  const int px = large ? 18 : 12;
  const std::string pad = large ? "4px 10px" : "2px 5px";
  vocabWidgetCss(*this, "color: " + hex(accent) + "; background-color: " + rgba(accent, 0.12) + "; border: 1px solid " +
                            hex(accent) + "; border-radius: 8px; padding: " + pad +
                            "; font-weight: 700; font-size: " + std::to_string(px) + "px;");
}

// The muted label comes first and the bold value follows if the fact has one; without a value the
// label stands alone. The text stays on one line and is cut with an ellipsis when space runs out.
VocabFactChip::VocabFactChip(const VocabFact& fact, Color accent, bool compact) {
  set_name("vocab-fact-chip");
  auto scheme = zrDefaultColors();
  std::string markup = "<span foreground=\"" + hex(scheme.onSurfaceVariant) + "\">" + esc(fact.label) + "</span>";
  if (fact.value) markup += "  <b>" + esc(*fact.value) + "</b>";
  set_markup(markup);
  set_line_wrap(false);
  set_ellipsize(Pango::ELLIPSIZE_END);
  vocabWidgetCss(*this, "border: 1px solid " + hex(accent) +
                            "; border-radius: 999px; padding: " + std::string(compact ? "2px 8px" : "5px 14px") +
                            "; font-size: " + (compact ? "12px" : "14px") + ";");
}

// Stacks up to three parts: meaning header, example with its translation, and note. Each is left
// out when its trimmed text is empty. The translation sits inside the example row, so without an
// example it is not shown either.
VocabSenseCard::VocabSenseCard(const VocabSense& sense, const std::string& lemma, const std::string& lang, Color accent,
                               std::optional<int> number, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("vocab-sense-card");
  ensureVocabStyles();
  const int pad = compact ? 16 : 24;
  const auto meaning = VocabText::trim(sense.meaningFor(lang));
  const auto example = VocabText::trim(sense.exampleDe);
  auto translation = sense.exampleTranslationFor(lang);
  // Blank text is turned into an absent value here, so the checks further down need to test only
  // the optional.
  if (translation && VocabText::trim(*translation).empty()) translation.reset();
  auto note = sense.noteFor(lang);
  if (note && VocabText::trim(*note).empty()) note.reset();
  vocabWidgetCss(*this, "border: 1.5px solid " + rgba(accent, 0.6) +
                            "; border-radius: 18px; background-color: " + rgba(accent, 0.03) + ";");
  set_margin_bottom(12);
  if (!meaning.empty()) {
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    header->set_name("vocab-sense-header");
    // The top corners are one pixel tighter than the card's 18, so the fill follows the inner side
    // of the border. The padding is 8 by 16 pixels when compact and 12 by 24 otherwise.
    vocabWidgetCss(*header, "background-color: " + rgba(accent, 0.10) + "; border-radius: 17px 17px 0 0; padding: " +
                                std::to_string(pad / 2) + "px " + std::to_string(pad) + "px;");
    // The number belongs to the header, so a sense without a meaning shows none.
    if (number) {
      auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(*number));
      badge->set_name("vocab-sense-number");
      const int d = compact ? 30 : 38;
      badge->set_size_request(d, d);
      vocabWidgetCss(*badge, "background-color: " + hex(accent) + "; color: " + hex(VocabStyle::onAccent(accent)) +
                                 "; border-radius: 999px; font-weight: 800;");
      header->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    auto* m = zrLabel(meaning);
    m->set_name("vocab-sense-meaning");
    m->set_xalign(0);
    m->set_line_wrap(true);
    vocabWidgetCss(*m, std::string("font-weight: 700; font-size: ") + (compact ? "16px" : "20px") + ";");
    header->pack_start(*m, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);
  }
  if (!example.empty()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_margin_start(pad);
    row->set_margin_end(pad);
    row->set_margin_top(pad / 2);
    auto* q = Gtk::make_managed<VocabIcon>("quote", compact ? 18 : 22, accent);
    q->set_valign(Gtk::ALIGN_START);
    row->pack_start(*q, Gtk::PACK_SHRINK);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    std::string markup;
    // The example is split while still plain text and each run is escaped afterwards. Escaping
    // first would let the lemma search run into entities such as &amp;, and escaping last would
    // destroy the span tags.
    for (const auto& run : vocabHighlightLemma(lemma, example)) {
      if (run.highlighted) {
        markup += "<span foreground=\"" + hex(accent) + "\" weight=\"heavy\" underline=\"single\">" + esc(run.text) +
                  "</span>";
      } else {
        markup += esc(run.text);
      }
    }
    auto* ex = Gtk::make_managed<Gtk::Label>();
    ex->set_name("vocab-sense-example");
    ex->set_markup("<span size=\"" + std::string(compact ? "medium" : "large") + "\">" + markup + "</span>");
    ex->set_xalign(0);
    ex->set_line_wrap(true);
    col->pack_start(*ex, Gtk::PACK_SHRINK);
    if (translation) {
      auto* t = zrLabel(VocabText::trim(*translation), {"vocab-muted"});
      t->set_name("vocab-sense-translation");
      t->set_xalign(0);
      t->set_line_wrap(true);
      vocabWidgetCss(*t, "font-style: italic; border-left: 2px solid alpha(currentColor, 0.4); padding-left: 10px;");
      col->pack_start(*t, Gtk::PACK_SHRINK);
    }
    row->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*row, Gtk::PACK_SHRINK);
  }
  if (note) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->set_name("vocab-sense-note");
    box->get_style_context()->add_class("vocab-note");
    box->set_margin_start(pad);
    box->set_margin_end(pad);
    box->set_margin_top(pad / 2);
    box->pack_start(*Gtk::make_managed<VocabIcon>("bulb", 18, zrDefaultColors().onSecondaryContainer),
                    Gtk::PACK_SHRINK);
    auto* n = zrLabel(VocabText::trim(*note));
    n->set_xalign(0);
    n->set_line_wrap(true);
    box->pack_start(*n, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*box, Gtk::PACK_SHRINK);
  }
  // Space under the last part.
  auto* end = Gtk::make_managed<Gtk::Box>();
  // The example row and the note have only a top margin, so this spacer supplies the bottom one: 8
  // pixels when compact, 12 otherwise.
  end->set_size_request(-1, pad / 2);
  pack_start(*end, Gtk::PACK_SHRINK);
}

// The order of the add() calls is the order of the chips on screen. Since empty tables are
// skipped, a position in the result does not name a fixed tense: with no praesens forms, index 0
// is the praeteritum.
std::vector<std::pair<std::string, const VocabFormTable*>> VocabConjugationTable::tenses(const VocabConjugation& c) {
  const auto& t = vocabL10n();
  std::vector<std::pair<std::string, const VocabFormTable*>> out;
  auto add = [&](const char* key, const VocabFormTable& table) {
    if (!table.empty()) out.emplace_back(t.text(key), &table);
  };
  add("vocabTensePraesens", c.praesens);
  add("vocabTensePraeteritum", c.praeteritum);
  add("vocabTensePerfekt", c.perfekt);
  add("vocabTenseKonjunktivIi", c.konjunktivIi);
  add("vocabTenseImperativ", c.imperativ);
  return out;
}

// Builds one chip and one stack page per listed tense. The list holds pointers into conjugation_,
// not into the argument, and chips_ gets its entries in page order, which show() relies on.
VocabConjugationTable::VocabConjugationTable(const VocabConjugation& conjugation, Color accent, int selected)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), conjugation_(conjugation), accent_(accent) {
  set_name("vocab-conjugation");
  auto list = tenses(conjugation_);
  // This returns before selected_ is set, so it stays 0 and chips_ stays empty; show() is not
  // called, as there is no page to switch to.
  if (list.empty()) {
    set_no_show_all(true);
    hide();
    return;
  }
  selected_ = std::clamp(selected, 0, static_cast<int>(list.size()) - 1);
  auto* chipsScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // The chips scroll sideways when they do not fit, while the row keeps their full height.
  chipsScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto* chip = Gtk::make_managed<Gtk::ToggleButton>(list[i].first);
    chip->set_name("vocab-tense-chip");
    chip->get_style_context()->add_class("vocab-chip");
    chip->signal_clicked().connect([this, i] {
      if (!updating_) show(static_cast<int>(i));
    });
    chips_.push_back(chip);
    chips->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  chipsScroll->add(*chips);
  pack_start(*chipsScroll, Gtk::PACK_SHRINK);

  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  stack_.set_transition_duration(220);
  stack_.set_homogeneous(false);
  auto scheme = zrDefaultColors();
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto* table = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    table->get_style_context()->add_class("vocab-table");
    int row = 0;
    for (const auto& [person, form] : *list[i].second) {
      auto* r = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      r->set_name("vocab-conjugation-row");
      // Shading starts with the second row, as row counts from 0 within each table.
      if (row % 2 == 1) r->get_style_context()->add_class("vocab-table-shaded");
      std::string shown = person;
      std::replace(shown.begin(), shown.end(), '_', '/');
      auto* p = zrLabel(shown, {"vocab-muted"});
      p->set_size_request(96, -1);
      p->set_xalign(0);
      p->set_margin_start(12);
      auto* f = Gtk::make_managed<Gtk::Label>();
      f->set_markup("<b><span foreground=\"" + hex(accent_) + "\">" + esc(form) + "</span></b>");
      f->set_xalign(0);
      r->set_margin_top(0);
      r->pack_start(*p, Gtk::PACK_SHRINK);
      r->pack_start(*f, Gtk::PACK_EXPAND_WIDGET);
      r->set_size_request(-1, 36);
      table->pack_start(*r, Gtk::PACK_SHRINK);
      ++row;
    }
    // show() looks the page up by this name, so both places must form it alike.
    stack_.add(*table, "t" + std::to_string(i));
  }
  (void)scheme;
  pack_start(stack_, Gtk::PACK_SHRINK);
  // The pages must be visible before the first show(), because GtkStack ignores a switch by name
  // to a hidden child.
  show_all_children();
  show(selected_);
}

// Brings selected_, the chips and the stack to the same index, which must be that of an existing
// page. Every chip is set anew, since a toggle button knows nothing of its neighbours and the old
// choice has to be switched off here.
void VocabConjugationTable::show(int index) {
  selected_ = index;
  auto onAccent = VocabStyle::onAccent(accent_);
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    bool on = static_cast<int>(i) == index;
    // set_active emits "clicked" too: the chips' handlers must not answer it with show() again.
    updating_ = true;
    chips_[i]->set_active(on);
    updating_ = false;
    if (on) {
      vocabWidgetCss(*chips_[i], "background-color: " + hex(accent_) + "; color: " + hex(onAccent) + ";");
    } else {
      vocabWidgetCss(*chips_[i], "background-color: alpha(@zr_on_surface, 0.06); color: @zr_on_surface;");
    }
  }
  stack_.set_visible_child("t" + std::to_string(index));
}

// The choice is fixed when the row is built: a click only reports the part of speech, and the
// highlight moves when a new selector is made with another selected value. Clicking the chosen
// chip reports it as well.
VocabPosSelector::VocabPosSelector(VocabPos selected, const std::map<VocabPos, int>& counts,
                                   std::function<void(VocabPos)> onChanged) {
  set_name("vocab-pos-selector");
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  set_size_request(-1, 48);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const auto& t = vocabL10n();
  for (auto pos : {VocabPos::noun, VocabPos::verb, VocabPos::adj, VocabPos::adv, VocabPos::prep}) {
    const Color color = VocabStyle::posColor(pos);
    const bool on = pos == selected;
    auto it = counts.find(pos);
    // A part of speech missing from the map still gets its chip, with the count 0.
    const int count = it == counts.end() ? 0 : it->second;
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    // A chosen chip is filled with its own colour, so text and icon change to the contrasting one;
    // the others keep a coloured icon beside neutral text.
    const Color fg = on ? VocabStyle::onAccent(color) : zrDefaultColors().onSurface;
    face->pack_start(
        *Gtk::make_managed<VocabIcon>(VocabStyle::posIcon(pos), 18, on ? VocabStyle::onAccent(color) : color),
        Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup("<span foreground=\"" + hex(fg) + "\" weight=\"bold\">" + esc(VocabStyle::posLabel(t, pos)) +
                      "</span>");
    face->pack_start(*label, Gtk::PACK_SHRINK);
    auto* countLabel = Gtk::make_managed<Gtk::Label>();
    countLabel->set_name("vocab-pos-count");
    const Color countColor = on ? VocabStyle::onAccent(color).withOpacity(0.85) : zrDefaultColors().onSurfaceVariant;
    // hex() loses the opacity, so it is handed to Pango as a percentage next to the colour; an
    // opaque colour gives 100%.
    countLabel->set_markup("<span foreground=\"" + hex(countColor) + "\" alpha=\"" +
                           std::to_string(static_cast<int>(countColor.opacity() * 100)) + "%\">" +
                           std::to_string(count) + "</span>");
    face->pack_start(*countLabel, Gtk::PACK_SHRINK);
    auto* chip = vocabPlainButton(*face, std::string("vocab-pos-") + vocabPosId(pos),
                                  VocabStyle::posLabel(t, pos) + " " + std::to_string(count));
    chip->get_style_context()->remove_class("zr-flat");
    chip->get_style_context()->add_class("vocab-chip");
    if (on) {
      vocabWidgetCss(*chip, "background-color: " + hex(color) + "; box-shadow: 0 3px 8px " + rgba(color, 0.45) +
                                "; transition: all 220ms ease-out;");
    } else {
      vocabWidgetCss(*chip, "background-color: alpha(@zr_on_surface, 0.06); transition: all 220ms ease-out;");
    }
    chip->set_margin_top(4);
    chip->set_margin_bottom(6);
    // Callback and value are captured by copy, because both the parameter and the loop variable
    // are gone by the time of a click.
    chip->signal_clicked().connect([onChanged, pos] {
      if (onChanged) onChanged(pos);
    });
    row->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  add(*row);
}

// Reads the entry while building and keeps its id, so later changes to the entry do not reach an
// existing tile. From left to right it holds an accent bar, the text column and a status mark.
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
  // The button's face is a box of several widgets, so assistive tools are given the lemma as its
  // name.
  get_accessible()->set_name(entry.lemma);
  auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  auto* bar = Gtk::make_managed<Gtk::Box>();
  bar->set_size_request(5, -1);
  vocabWidgetCss(*bar, "background-color: " + hex(accent) + "; border-radius: 15px 0 0 15px;");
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
  // An article on an entry that is not a noun is ignored.
  if (entry.pos == VocabPos::noun && entry.article)
    headBox->pack_start(*Gtk::make_managed<VocabArticleChip>(*entry.article, accent, false), Gtk::PACK_SHRINK);
  auto* lemma = zrLabel(entry.lemma, {"vocab-lemma"});
  lemma->set_name("vocab-tile-lemma");
  lemma->set_ellipsize(Pango::ELLIPSIZE_END);
  lemma->set_xalign(0);
  headBox->pack_start(*lemma, Gtk::PACK_SHRINK);
  if (entry.cefrLevel) {
    auto* lvl = zrLabel(*entry.cefrLevel, {"vocab-small", "vocab-muted"});
    vocabWidgetCss(*lvl, "border: 1px solid alpha(currentColor, 0.4); border-radius: 999px; padding: 0 6px;");
    headBox->pack_start(*lvl, Gtk::PACK_SHRINK);
  }
  (void)head;
  col->pack_start(*headBox, Gtk::PACK_SHRINK);
  std::string meanings;
  for (const auto& s : entry.senses) {
    auto m = VocabText::trim(s.meaningFor(lang));
    // Blank meanings are skipped before the separator is added, so three senses with an empty
    // middle one give two texts and one separator.
    if (m.empty()) continue;
    if (!meanings.empty()) meanings += t.text("vocabMeaningsSeparator");
    meanings += m;
  }
  if (!meanings.empty()) {
    auto* m = zrLabel(meanings);
    m->set_name("vocab-tile-meanings");
    m->set_xalign(0);
    m->set_line_wrap(true);
    // GtkLabel honours the line limit only when wrapping and ellipsizing are both on.
    m->set_lines(3);
    m->set_ellipsize(Pango::ELLIPSIZE_END);
    col->pack_start(*m, Gtk::PACK_SHRINK);
  }
  if (auto ex = entry.primaryExampleDe()) {
    auto* e = zrLabel(*ex, {"vocab-muted"});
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
    // FlowBox wraps each chip in a focusable child of its own. This visits those wrappers, so it
    // has to follow the adds; otherwise keyboard focus would stop at chips inside the tile.
    flow->foreach ([](Gtk::Widget& child) { child.set_can_focus(false); });
    col->pack_start(*flow, Gtk::PACK_SHRINK);
  }
  outer->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
  // Status mark and border.
  Color border = accent.withOpacity(0.3);
  Gtk::Widget* mark = nullptr;
  // A known word changes both mark and border; a word being learned changes the mark and keeps the
  // accent border, as does any other status.
  if (entry.progressStatus == VocabStatus::known) {
    border = scheme.tertiary.withOpacity(0.5);
    mark = Gtk::make_managed<VocabIcon>("check", 18, scheme.tertiary);
    vocabWidgetCss(*mark, "background-color: " + rgba(scheme.tertiary, 0.15) + "; border-radius: 999px;");
    mark->set_name("vocab-tile-known");
  } else if (entry.progressStatus == VocabStatus::learning) {
    mark = Gtk::make_managed<VocabIcon>("refresh", 18, scheme.secondary);
    vocabWidgetCss(*mark, "background-color: " + rgba(scheme.secondary, 0.15) + "; border-radius: 999px;");
    mark->set_name("vocab-tile-learning");
  } else {
    mark = Gtk::make_managed<VocabIcon>("chevron-right", 18, scheme.onSurfaceVariant);
    mark->set_name("vocab-tile-new");
  }
  mark->set_size_request(30, 30);
  mark->set_valign(Gtk::ALIGN_CENTER);
  mark->set_margin_end(12);
  outer->pack_start(*mark, Gtk::PACK_SHRINK);
  // rgba() multiplies by the colour's own opacity, so the colour is made opaque first. Otherwise
  // the 0.3 of the accent border would count twice and give 0.09.
  vocabWidgetCss(*this, "border-color: " + rgba(Color(border.argb | 0xFF000000), border.opacity()) + ";");
  add(*outer);
  signal_clicked().connect([onTap] {
    if (onTap) onTap();
  });
  // Entrance: fade in and rise, later tiles later (the 13th and after together).
  const int duration = 280 + 40 * std::clamp(position, 0, 12);
  // The tiles start alike and differ in how long they take: position 0 runs for 280, position 5
  // for 480, and 12 or more for 760.
  set_opacity(0);
  signal_map().connect_notify([this, duration] {
    // A tile can be mapped again, for instance after its page was hidden; one that is moving or
    // has fully appeared does not start over.
    if (enter_.running() || get_opacity() >= 1) return;
    enter_.start(
        *this, duration,
        [this](double v) {
          double e = easeOutCubic(v);
          set_opacity(e);
          // The offset shrinks as the opacity grows: at e = 0.25 the tile is drawn 12 pixels below
          // its place.
          rise_ = 16 * (1 - e);
          queue_draw();
        },
        [this] {
          // The exact end values matter: full opacity stops a replay at the next mapping, and a
          // zero rise lets on_draw take its short way.
          set_opacity(1);
          rise_ = 0;
          queue_draw();
        });
  });
}

// The rise is drawn, not laid out: the tile keeps its place in the grid while it moves in.
bool VocabWordTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The shift is confined between save and restore, so it does not carry over to whatever is drawn
  // next with this context. The allocation, and with it the area that takes clicks, stays put.
  if (rise_ <= 0) return Gtk::Button::on_draw(cr);
  cr->save();
  cr->translate(0, rise_);
  const bool handled = Gtk::Button::on_draw(cr);
  cr->restore();
  return handled;
}

// Without a window of its own the grid shares its parent's coordinates, which is why allocation
// starts from the grid's x and y and not from 0.
VocabTileGrid::VocabTileGrid(double padding) : padding_(padding) {
  set_has_window(false);
  set_redraw_on_allocate(false);
}

// The children were attached with set_parent(), so they are detached by hand while the list still
// exists.
VocabTileGrid::~VocabTileGrid() {
  for (auto* c : children_) c->unparent();
}

// The width meant here includes the padding on both sides, which callers add: with a padding of
// 20, a grid 690 wide counts as 730 and gets two columns. The limits belong to the wider layout,
// so 720 gives two and 719 one.
int VocabTileGrid::columnsFor(double w) { return w >= 1060 ? 3 : (w >= 720 ? 2 : 1); }

// Tiles fill the rows in the order they are appended. The child must not have a parent yet.
void VocabTileGrid::append(Gtk::Widget& child) {
  children_.push_back(&child);
  child.set_parent(*this);
  queue_resize();
}

// Walks a copy, because the callback may remove a child and on_remove() would then change the list
// under the loop. The first argument is ignored, so the same children are reported whether or not
// internal ones are asked for.
void VocabTileGrid::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  auto copy = children_;
  for (auto* c : copy) callback(c->gobj(), data);
}

// A widget that is not in the list is ignored. The pointer leaves the list before unparent(),
// which may drop the last reference to the child.
void VocabTileGrid::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->unparent();
  queue_resize();
}

// The request is fixed and does not look at the tiles, whose width follows from the grid's.
void VocabTileGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 200;
  natural = 1000;
}

// Measures each tile at the width it will get and keeps the tallest natural height per row. With
// 1000 pixels and two columns a tile is (1000 - 16) / 2 = 492 wide, and five tiles give three
// rows. The lower bound of 1 keeps very narrow widths valid; no tiles give no rows.
std::vector<int> VocabTileGrid::rowHeights(int width, int columns) const {
  const int tile = std::max(1, static_cast<int>((width - (columns - 1) * 16) / columns));
  std::vector<int> rows;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    int m = 0, n = 0;
    children_[i]->get_preferred_height_for_width(tile, m, n);
    if (i % columns == 0) rows.push_back(0);
    rows.back() = std::max(rows.back(), n);
  }
  return rows;
}

void VocabTileGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  auto rows = rowHeights(width, columnsFor(width + 2 * padding_));
  int h = 0;
  // The gap goes between rows only: heights of 100, 120 and 90 add up to 342.
  for (std::size_t i = 0; i < rows.size(); ++i) h += rows[i] + (i ? 16 : 0);
  minimum = natural = h;
}

void VocabTileGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // With no width known, the natural width reported above is assumed.
  get_preferred_height_for_width_vfunc(1000, minimum, natural);
}

// Repeats the column and tile arithmetic of rowHeights(); if the two differed, tiles would be
// placed in heights measured for another width. At 1100 pixels there are three columns of (1100 -
// 32) / 3 = 356, and the third starts at 744.
void VocabTileGrid::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  columns_ = columnsFor(a.get_width() + 2 * padding_);
  const int tile = std::max(1, static_cast<int>((a.get_width() - (columns_ - 1) * 16) / columns_));
  auto rows = rowHeights(a.get_width(), columns_);
  int y = a.get_y();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < columns_; ++c) {
      std::size_t i = r * columns_ + c;
      if (i >= children_.size()) break;
      // Each tile gets the height of its row, so shorter ones stretch to match their neighbours.
      Gtk::Allocation ca(a.get_x() + c * (tile + 16), y, tile, rows[r]);
      children_[i]->size_allocate(ca);
    }
    y += rows[r] + 16;
  }
}

std::pair<double, double> VocabProgressRing::fractions(int known, int learning, int total, double t) {
  const double divisor = std::max(total, 1);
  return {known / divisor * t, learning / divisor * t};
}

VocabProgressRing::VocabProgressRing(int known, int learning, int total, Colors colors, double size)
    : known_(known), learning_(learning), total_(total), colors_(colors), size_(size) {
  set_name("vocab-progress-ring");
  set_size_request(static_cast<int>(size), static_cast<int>(size));
  signal_map().connect_notify([this] {
    // The ring grows at its first mapping only; later ones leave it as it is.
    if (grown_) return;
    grown_ = true;
    tween_.start(
        *this, 900,
        [this](double v) {
          t_ = easeOutCubic(v);
          queue_draw();
        },
        [this] {
          t_ = 1;
          queue_draw();
        });
  });
}

// Starts no new animation: a full ring jumps to the new counts, and one still growing goes on
// towards them.
void VocabProgressRing::setCounts(int known, int learning, int total) {
  known_ = known;
  learning_ = learning;
  total_ = total;
  queue_draw();
}

bool VocabProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double side = std::min(w, h);
  if (side < 1 || size_ <= 0) return true;
  // Everything below is drawn in units of size_ and scaled to the shorter side: a ring of 120 in a
  // space of 90 by 60 is halved and moved 15 to the right.
  const double scale = side / size_;
  cr->save();
  cr->translate((w - side) / 2, (h - side) / 2);
  cr->scale(scale, scale);
  const double c = size_ / 2, r = size_ / 2 - 6;  // inset 6, the stroke centred on the circle
  auto [kf, lf] = fractions(known_, learning_, total_, t_);
  cr->set_line_width(12);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  zrSetSource(cr, colors_.track);
  cr->arc(c, c, r, 0, 2 * M_PI);
  cr->stroke();
  // Cairo measures angles from three o'clock and clockwise on screen, so this is the top of the
  // ring.
  const double top = -M_PI / 2;
  // The learning arc starts where the known one ends and is drawn first, so the known arc's round
  // ends lie over the joint. Empty shares are skipped, because a round cap would leave a dot even
  // without length.
  if (lf > 0) {
    zrSetSource(cr, colors_.learning);
    cr->arc(c, c, r, top + kf * 2 * M_PI, top + kf * 2 * M_PI + lf * 2 * M_PI);
    cr->stroke();
  }
  if (kf > 0) {
    zrSetSource(cr, colors_.known);
    cr->arc(c, c, r, top, top + kf * 2 * M_PI);
    cr->stroke();
  }
  // The number counts up with the arcs, 7 known showing as 4 at half growth, while the total below
  // stands still from the start.
  auto big = zrTextLayout(*this, std::to_string(static_cast<int>(std::lround(known_ * t_))), 30, 800);
  auto small = zrTextLayout(*this, "/ " + std::to_string(total_), 13, 500);
  int bw, bh, sw, sh;
  big->get_pixel_size(bw, bh);
  small->get_pixel_size(sw, sh);
  // Both lines are centred as one block: heights of 36 and 16 put the top 26 above the middle.
  const double y0 = c - (bh + sh) / 2.0;
  zrSetSource(cr, colors_.text);
  cr->move_to(c - bw / 2.0, y0);
  big->show_in_cairo_context(cr);
  zrSetSource(cr, colors_.text, 0.75);
  cr->move_to(c - sw / 2.0, y0 + bh);
  small->show_in_cairo_context(cr);
  cr->restore();
  return true;
}

}  // namespace sorvani::app
