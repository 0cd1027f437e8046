/*
 * Shows the instruction as a wrapping, left-aligned label above the gap-fill text.
 */
#include "app/features/sprachbausteine/presentation/luckentext_exercise_header.h"

#include "app/ui/widgets/zr_style.h"
#include "app/features/sprachbausteine/presentation/luckentext_styles.h"

namespace sorvani::app {

LuckentextExerciseHeader::LuckentextExerciseHeader(const std::string& instruction)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureLuckentextStyles();
  // Without an instruction the box stays childless, so the label's bottom margin leaves no gap
  // above the text either.
  if (instruction.empty()) return;
  auto* l = shownLabel(instruction, {"luckentext-instruction"}, kShownParagraphMaxChars);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_xalign(0);
  l->set_margin_bottom(16);
  pack_start(*l, false, false);
}

}  // namespace sorvani::app
