#pragma once
// The instruction and caution note above a reading part.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/reading/presentation/reading_labels.h"

namespace sorvani::app {

class ReadingExerciseInstructionHeader : public Gtk::Box {
 public:
  ReadingExerciseInstructionHeader(const std::string& instruction, const std::string& cautionNote);
};

// None when both the shown instruction and the caution note are blank.
ReadingExerciseInstructionHeader* readingInstructionHeader(const std::string& instruction, const std::string& label,
                                                           const std::string& cautionNote = {});

}  // namespace sorvani::app
