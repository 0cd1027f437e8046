/*
 * Lays out one button per option and reports clicks by option id. A click does not mark the
 * button: the owner takes the id and calls setSelected() with the answer it has accepted, so the
 * mark follows the owner's state.
 */
#include "app/features/listening/presentation/widgets/listening_plus_minus_selector.h"

#include "app/features/listening/domain/listening_scoring.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

std::vector<ListeningAnswerOption> listeningOptionsForQuestion(const ListeningQuestion& q, const std::string& plusLabel,
                                                               const std::string& minusLabel) {
  if (!q.options.empty()) return q.options;
  // The labels are passed in the reverse of this function's own order; both are strings, so the
  // compiler would not notice a swap.
  return defaultListeningPlusMinusOptions(minusLabel, plusLabel);
}

ListeningPlusMinusSelector::ListeningPlusMinusSelector(std::optional<std::string> selectedId,
                                                       std::vector<ListeningAnswerOption> options,
                                                       std::function<void(const std::string&)> onSelected)
    : options_(std::move(options)) {
  // The flow box's own selection is off; the "zr-selected" style class marks the choice instead.
  set_selection_mode(Gtk::SELECTION_NONE);
  // The full width of the card: the chips sit side by side and only wrap when it is narrow.
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_START);
  set_column_spacing(8);
  set_row_spacing(8);
  set_max_children_per_line(6);
  set_homogeneous(false);
  for (const auto& o : options_) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->add(*zrLabel(o.label, {"zr-label-large"}));
    zrAddClasses(*chip, {"zr-answer-chip"});
    chip->get_accessible()->set_name(o.label);
    std::string id = o.id;
    chip->signal_clicked().connect([onSelected, id] {
      if (onSelected) onSelected(id);
    });
    auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
    child->add(*chip);
    // Keeps the wrapper out of the focus chain, so the keyboard lands on the button itself.
    child->set_can_focus(false);
    child->set_halign(Gtk::ALIGN_START);
    add(*child);
    chips_.push_back(chip);
  }
  setSelected(selectedId);
}

// Goes over each chip, so the old mark goes as the new one is set. An id that matches no option
// clears them all, like nullopt.
void ListeningPlusMinusSelector::setSelected(const std::optional<std::string>& selectedId) {
  for (std::size_t i = 0; i < options_.size() && i < chips_.size(); ++i) {
    auto style = chips_[i]->get_style_context();
    if (selectedId && *selectedId == options_[i].id) style->add_class("zr-selected");
    else style->remove_class("zr-selected");
  }
}

}  // namespace sorvani::app
