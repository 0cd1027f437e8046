#pragma once
// One sense of a word: its meaning, the example with the word picked out, and its notes.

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

class VocabSenseCard : public Gtk::Box {
 public:
  VocabSenseCard(const VocabSense& sense, const std::string& lemma, const std::string& languageCode, Color accent,
                 std::optional<int> number, bool compact);
};

}  // namespace sorvani::app
