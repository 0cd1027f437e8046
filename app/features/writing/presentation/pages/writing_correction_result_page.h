#pragma once
// The correction of one writing attempt, as stored when it arrived: its result view, or a
// notice that there is none. Embedded in the exams catalogue it shows the verdict only.

#include <string>

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

class WritingResultView;

class WritingCorrectionResultPage : public Gtk::ScrolledWindow {
 public:
  WritingCorrectionResultPage(container::Container& c, std::string type, std::string attemptId, bool embedded);

 private:
  void render();

  container::Container& c_;
  std::string type_, attemptId_;
  bool embedded_;
  Gtk::Box* holder_ = nullptr;
  WritingResultView* view_ = nullptr;
};

}  // namespace sorvani::app
