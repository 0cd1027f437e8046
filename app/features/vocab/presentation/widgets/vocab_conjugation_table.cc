/*
 * Shows a verb's forms as a row of toggle chips above a stack of tables, one page per tense that
 * has forms. The constructor gets the list from tenses() and builds chips and pages in that same
 * order, so one index names both the chip and the page "t0", "t1" and so on. Clicks and the first
 * selection go through show(), which restyles the chips and switches the page. The chips have to
 * exist and the pages have to be visible before show() is first called.
 */
#include "app/features/vocab/presentation/widgets/vocab_conjugation_table.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

// The pairs point into c instead of copying its tables, so c must outlive the result; the
// constructor therefore passes its own member copy.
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

VocabConjugationTable::VocabConjugationTable(const VocabConjugation& conjugation, Color accent, int selected)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), conjugation_(conjugation), accent_(accent) {
  set_name("vocab-conjugation");
  auto list = tenses(conjugation_);
  // A verb without forms leaves an empty box; no_show_all keeps a parent's show_all() from
  // bringing it back.
  if (list.empty()) {
    set_no_show_all(true);
    hide();
    return;
  }
  // The index counts the tenses left in the list: with three of them, 7 becomes 2 and -1 becomes
  // 0.
  selected_ = std::clamp(selected, 0, static_cast<int>(list.size()) - 1);
  auto* chipsScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  chipsScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto* chip = Gtk::make_managed<Gtk::ToggleButton>(list[i].first);
    chip->set_name("vocab-tense-chip");
    chip->get_style_context()->add_class("vocab-chip");
    chip->signal_clicked().connect([this, i] {
      // A click on the chosen chip has already switched it off when this runs; show() switches it
      // on again, so one tense stays chosen.
      if (!updating_) show(static_cast<int>(i));
    });
    chips_.push_back(chip);
    chips->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  chipsScroll->add(*chips);
  pack_start(*chipsScroll, Gtk::PACK_SHRINK);

  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  stack_.set_transition_duration(220);
  // The stack takes the height of the page in view, not of the tallest one.
  stack_.set_homogeneous(false);
  auto scheme = zrDefaultColors();
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto* table = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    table->get_style_context()->add_class("vocab-table");
    int row = 0;
    for (const auto& [person, form] : *list[i].second) {
      auto* r = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      r->set_name("vocab-conjugation-row");
      if (row % 2 == 1) r->get_style_context()->add_class("vocab-table-shaded");
      std::string shown = shownText(person);
      // Underscores in the person key separate alternatives: er_sie_es is shown as er/sie/es.
      std::replace(shown.begin(), shown.end(), '_', '/');
      auto* p = zrLabel(shown, {"vocab-muted"});
      p->set_size_request(96, -1);
      p->set_xalign(0);
      p->set_margin_start(12);
      auto* f = Gtk::make_managed<Gtk::Label>();
      f->set_markup("<b><span foreground=\"" + vocabHex(accent_) + "\">" + vocabEscape(shownText(form)) +
                    "</span></b>");
      f->set_xalign(0);
      r->set_margin_top(0);
      r->pack_start(*p, Gtk::PACK_SHRINK);
      r->pack_start(*f, Gtk::PACK_EXPAND_WIDGET);
      r->set_size_request(-1, 36);
      table->pack_start(*r, Gtk::PACK_SHRINK);
      ++row;
    }
    stack_.add(*table, "t" + std::to_string(i));
  }
  (void)scheme;
  pack_start(stack_, Gtk::PACK_SHRINK);
  // GtkStack switches by name only to a page that is visible, so this comes before show().
  show_all_children();
  show(selected_);
}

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
      vocabWidgetCss(*chips_[i], "background-color: " + vocabHex(accent_) + "; color: " + vocabHex(onAccent) + ";");
    } else {
      vocabWidgetCss(*chips_[i], "background-color: alpha(@zr_on_surface, 0.06); color: @zr_on_surface;");
    }
  }
  stack_.set_visible_child("t" + std::to_string(index));
}

}  // namespace sorvani::app
