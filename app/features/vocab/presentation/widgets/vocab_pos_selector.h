#pragma once
// The parts of speech as a row of chips with their counts, the chosen one filled.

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

class VocabPosSelector : public Gtk::ScrolledWindow {
 public:
  VocabPosSelector(VocabPos selected, const std::map<VocabPos, int>& counts, std::function<void(VocabPos)> onChanged);
};

}  // namespace sorvani::app
