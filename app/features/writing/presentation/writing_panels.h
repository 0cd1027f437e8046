#pragma once
// The two halves of every writing screen: the task as the learner reads it (the stimulus
// as a letter) and the free text field. Neither keeps state; the host owns the text.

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

class WritingTextPanel : public Gtk::Box {
 public:
  // `buffer` is the host's text; the hint shows while it is empty.
  WritingTextPanel(Glib::RefPtr<Gtk::TextBuffer> buffer, std::string hint);
  Gtk::TextView& view() { return view_; }

 private:
  void syncHint();

  Gtk::Overlay overlay_;
  Gtk::ScrolledWindow scroll_;
  Gtk::TextView view_;
  Gtk::Label hint_;
};

}  // namespace sorvani::app
