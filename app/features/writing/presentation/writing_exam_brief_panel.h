#pragma once
// The task of a writing screen as the learner reads it (the stimulus as a letter). It keeps
// no state.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/writing/domain/writing_exercise_payload.h"

namespace sorvani::app {

struct WritingExamBriefPanelProps {
  WritingExercisePayload payload;
  std::string fallbackPrompt;
  double horizontalPadding = 16;
  std::optional<std::vector<std::string>> bulletOrder;
  std::optional<std::vector<std::string>> checklistItems;
};

// What the brief shows, in order, as (kind, text) lines; the widget draws these.
struct WritingBriefLine {
  enum class Kind {
    intro,
    letterHeading,
    letterBody,
    letterFeature,
    letterCta,
    contactName,
    contactLine,
    instructions,
    point,
    reminder,
    check,
    fallback
  };
  Kind kind;
  std::string text;
  bool operator==(const WritingBriefLine&) const = default;
};
std::vector<WritingBriefLine> writingBriefLines(const WritingExamBriefPanelProps& props);

class WritingExamBriefPanel : public Gtk::ScrolledWindow {
 public:
  explicit WritingExamBriefPanel(WritingExamBriefPanelProps props);
};

}  // namespace sorvani::app
