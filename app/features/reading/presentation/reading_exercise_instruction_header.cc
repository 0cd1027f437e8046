/*
 * Shows a part's instruction with its caution note below, leaving out whichever is blank.
 * readingInstructionHeader prepares the instruction from the raw text and the label, then creates
 * the widget or returns null when there is nothing to show.
 */
#include "app/features/reading/presentation/reading_exercise_instruction_header.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingExerciseInstructionHeader::ReadingExerciseInstructionHeader(const std::string& instruction,
                                                                   const std::string& cautionNote)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  ensureReadingStyles();
  // A blank text adds no label at all, so it leaves no empty gap in the box. Longer texts pass
  // through shownText with the paragraph limit.
  if (!reading_parts::blank(instruction))
    pack_start(*wrapLabel(shownText(instruction, kShownParagraphMaxChars), {"reading-instruction"}), false, false);
  if (!reading_parts::blank(cautionNote))
    pack_start(*wrapLabel(shownText(cautionNote, kShownParagraphMaxChars), {"reading-caution"}), false, false);
}

ReadingExerciseInstructionHeader* readingInstructionHeader(const std::string& instruction, const std::string& label,
                                                           const std::string& cautionNote) {
  std::string text = readingLesenDisplayInstruction(instruction, label);
  // Null is an ordinary result here; the exam view and the exercise page both hand it straight on
  // to ReadingTeilLayout.
  if (text.empty() && reading_parts::blank(cautionNote)) return nullptr;
  // Managed, so the container it is packed into becomes its owner.
  return Gtk::make_managed<ReadingExerciseInstructionHeader>(text, cautionNote);
}

}  // namespace sorvani::app
