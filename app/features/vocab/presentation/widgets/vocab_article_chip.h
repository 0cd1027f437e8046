#pragma once
// The article of a noun as a small chip in the word's accent.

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

class VocabArticleChip : public Gtk::Label {
 public:
  VocabArticleChip(const std::string& article, Color accent, bool large);
};

}  // namespace sorvani::app
