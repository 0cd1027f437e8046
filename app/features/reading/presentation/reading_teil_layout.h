#pragma once
// The two-pane layout of a reading part (tabs when narrow), with the views a part is solved
// with: the instruction header, the six panes and the review line of a matched item. The
// panes hold no answers: they show what their host gives them and report taps; exam day
// hosts them with review off.

#include <string>

#include <gtkmm.h>

#include "app/features/reading/presentation/lesen_match_review_line.h"
#include "app/features/reading/presentation/reading_exercise_instruction_header.h"
#include "app/features/reading/presentation/reading_labels.h"
#include "app/features/reading/presentation/reading_teil1_answer_pane.h"
#include "app/features/reading/presentation/reading_teil1_source_pane.h"
#include "app/features/reading/presentation/reading_teil2_answer_pane.h"
#include "app/features/reading/presentation/reading_teil2_source_pane.h"
#include "app/features/reading/presentation/reading_teil3_answer_pane.h"
#include "app/features/reading/presentation/reading_teil3_source_pane.h"

namespace sorvani::app {

class ReadingTeilLayout : public Gtk::Box {
 public:
  ReadingTeilLayout(bool useTabs, const std::string& sourceLabel, const std::string& answersLabel, Gtk::Widget* header,
                    Gtk::Widget& sourcePane, Gtk::Widget& answerPane);
  bool usesTabs() const { return stack_ != nullptr; }
  // Narrow: the shown pane, 0 (source) or 1 (answers).
  int shownTab() const;
  void showTab(int index);

 private:
  Gtk::Stack* stack_ = nullptr;
  Gtk::Button* tabs_[2] = {nullptr, nullptr};
};

}  // namespace sorvani::app
