/*
 * Builds a sideways-scrolling row of buttons for five parts of speech, each with icon, label and
 * word count, the chosen one filled with its own colour. A click is passed to onChanged and
 * changes nothing here, so the owner has to build a new selector to show another choice.
 */
#include "app/features/vocab/presentation/widgets/vocab_pos_selector.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

VocabPosSelector::VocabPosSelector(VocabPos selected, const std::map<VocabPos, int>& counts,
                                   std::function<void(VocabPos)> onChanged) {
  set_name("vocab-pos-selector");
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  set_size_request(-1, 48);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const auto& t = vocabL10n();
  // The order here is the order on screen. VocabPos::other has no chip, so words counted under it
  // do not show up.
  for (auto pos : {VocabPos::noun, VocabPos::verb, VocabPos::adj, VocabPos::adv, VocabPos::prep}) {
    const Color color = VocabStyle::posColor(pos);
    const bool on = pos == selected;
    auto it = counts.find(pos);
    // A part of speech missing from counts shows 0 rather than losing its chip.
    const int count = it == counts.end() ? 0 : it->second;
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    // On the filled chip the text colour comes from onAccent, which picks light or dark ink to
    // suit the fill.
    const Color fg = on ? VocabStyle::onAccent(color) : zrDefaultColors().onSurface;
    face->pack_start(
        *Gtk::make_managed<VocabIcon>(VocabStyle::posIcon(pos), 18, on ? VocabStyle::onAccent(color) : color),
        Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup("<span foreground=\"" + vocabHex(fg) + "\" weight=\"bold\">" +
                      vocabEscape(VocabStyle::posLabel(t, pos)) + "</span>");
    face->pack_start(*label, Gtk::PACK_SHRINK);
    auto* countLabel = Gtk::make_managed<Gtk::Label>();
    countLabel->set_name("vocab-pos-count");
    const Color countColor = on ? VocabStyle::onAccent(color).withOpacity(0.85) : zrDefaultColors().onSurfaceVariant;
    // Pango reads alpha as a percentage, so an opacity of 0.5 becomes 50%.
    countLabel->set_markup("<span foreground=\"" + vocabHex(countColor) + "\" alpha=\"" +
                           std::to_string(static_cast<int>(countColor.opacity() * 100)) + "%\">" +
                           std::to_string(count) + "</span>");
    face->pack_start(*countLabel, Gtk::PACK_SHRINK);
    auto* chip = vocabPlainButton(*face, std::string("vocab-pos-") + vocabPosId(pos),
                                  VocabStyle::posLabel(t, pos) + " " + std::to_string(count));
    chip->get_style_context()->remove_class("zr-flat");
    chip->get_style_context()->add_class("vocab-chip");
    if (on) {
      vocabWidgetCss(*chip, "background-color: " + vocabHex(color) + "; box-shadow: 0 3px 8px " +
                                vocabRgba(color, 0.45) + "; transition: all 220ms ease-out;");
    } else {
      vocabWidgetCss(*chip, "background-color: alpha(@zr_on_surface, 0.06); transition: all 220ms ease-out;");
    }
    chip->set_margin_top(4);
    chip->set_margin_bottom(6);
    // Both are captured by value because the handler outlives this constructor and its parameters.
    // Clicking the chip already chosen calls onChanged too, and an empty function is skipped
    // because calling it would throw.
    chip->signal_clicked().connect([onChanged, pos] {
      if (onChanged) onChanged(pos);
    });
    row->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  add(*row);
}

}  // namespace sorvani::app
