#pragma once
// One fact about a word (label and value) as a chip.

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

class VocabFactChip : public Gtk::Label {
 public:
  VocabFactChip(const VocabFact& fact, Color accent, bool compact);
};

}  // namespace sorvani::app
