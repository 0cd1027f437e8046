/*
 * Stacks up to three parts in a bordered card: a tinted header with the meaning, the example with
 * the lemma picked out, and a note. A part whose text is missing or blank is left out with its
 * margins. The translation belongs to the example's column, so it shows only when there is an
 * example. Everything is worked out in the constructor for one language and one accent, and
 * compact only reduces sizes.
 */
#include "app/features/vocab/presentation/widgets/vocab_sense_card.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

VocabSenseCard::VocabSenseCard(const VocabSense& sense, const std::string& lemma, const std::string& lang, Color accent,
                               std::optional<int> number, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("vocab-sense-card");
  ensureVocabStyles();
  // Side padding of the parts; their vertical gaps use half of it, so 16 and 8 px when compact,
  // otherwise 24 and 12.
  const int pad = compact ? 16 : 24;
  // Cut before the markup is built: the example's highlight runs over what is shown.
  const auto meaning = VocabText::trim(sense.meaningFor(lang));
  const auto example = shownText(VocabText::trim(sense.exampleDe), kShownParagraphMaxChars);
  auto translation = sense.exampleTranslationFor(lang);
  // Blank text counts as absent, so a translation or note holding only spaces leaves no empty line
  // or box.
  if (translation && VocabText::trim(*translation).empty()) translation.reset();
  auto note = sense.noteFor(lang);
  if (note && VocabText::trim(*note).empty()) note.reset();
  vocabWidgetCss(*this, "border: 1.5px solid " + vocabRgba(accent, 0.6) +
                            "; border-radius: 18px; background-color: " + vocabRgba(accent, 0.03) + ";");
  set_margin_bottom(12);
  if (!meaning.empty()) {
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    header->set_name("vocab-sense-header");
    vocabWidgetCss(*header, "background-color: " + vocabRgba(accent, 0.10) +
                                "; border-radius: 17px 17px 0 0; padding: " + std::to_string(pad / 2) + "px " +
                                std::to_string(pad) + "px;");
    // Without a number the header has the meaning alone. Equal width and height with the large
    // radius make the badge a circle.
    if (number) {
      auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(*number));
      badge->set_name("vocab-sense-number");
      const int d = compact ? 30 : 38;
      badge->set_size_request(d, d);
      vocabWidgetCss(*badge, "background-color: " + vocabHex(accent) + "; color: " +
                                 vocabHex(VocabStyle::onAccent(accent)) + "; border-radius: 999px; font-weight: 800;");
      header->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    auto* m = shownLabel(meaning);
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
    // Pinned to the top so the mark stays beside the first line when the example wraps.
    q->set_valign(Gtk::ALIGN_START);
    row->pack_start(*q, Gtk::PACK_SHRINK);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    std::string markup;
    // Each run is escaped by itself, before the spans are put around it; escaping the joined
    // string would turn the tags into visible text. If the lemma is not found there is one plain
    // run holding the whole example.
    for (const auto& run : vocabHighlightLemma(lemma, example)) {
      if (run.highlighted) {
        markup += "<span foreground=\"" + vocabHex(accent) + "\" weight=\"heavy\" underline=\"single\">" +
                  vocabEscape(run.text) + "</span>";
      } else {
        markup += vocabEscape(run.text);
      }
    }
    auto* ex = Gtk::make_managed<Gtk::Label>();
    ex->set_name("vocab-sense-example");
    ex->set_markup("<span size=\"" + std::string(compact ? "medium" : "large") + "\">" + markup + "</span>");
    ex->set_xalign(0);
    ex->set_line_wrap(true);
    col->pack_start(*ex, Gtk::PACK_SHRINK);
    if (translation) {
      auto* t = shownLabel(VocabText::trim(*translation), {"vocab-muted"}, kShownParagraphMaxChars);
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
    auto* n = shownLabel(VocabText::trim(*note), {}, kShownParagraphMaxChars);
    n->set_xalign(0);
    n->set_line_wrap(true);
    box->pack_start(*n, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*box, Gtk::PACK_SHRINK);
  }
  // Space under the last part.
  auto* end = Gtk::make_managed<Gtk::Box>();
  // The example and the note bring only a top margin, so this closes the card with 8 or 12 px
  // whichever part came last.
  end->set_size_request(-1, pad / 2);
  pack_start(*end, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
