#pragma once
// A verb's conjugation: a chip per tense and the table of the chosen one.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/features/vocab/domain/vocab_entities.h"
#include "app/features/vocab/utils/vocab_display_helpers.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

class VocabConjugationTable : public Gtk::Box {
 public:
  VocabConjugationTable(const VocabConjugation& conjugation, Color accent, int selected = 0);
  int selected() const { return selected_; }
  // The tenses shown (a tense with an empty table is left out).
  static std::vector<std::pair<std::string, const VocabFormTable*>> tenses(const VocabConjugation& c);

 private:
  void show(int index);
  VocabConjugation conjugation_;
  Color accent_;
  int selected_ = 0;
  bool updating_ = false;  // while show() sets the chips
  std::vector<Gtk::ToggleButton*> chips_;
  Gtk::Stack stack_;
};

}  // namespace sorvani::app
