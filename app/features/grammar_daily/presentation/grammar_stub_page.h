#pragma once
// A placeholder for a track still to come, with the way back.

#include <gtkmm.h>

namespace sorvani::app {

class GrammarStubPage : public Gtk::Box {
 public:
  enum class Kind { grammarExam, vocab };
  explicit GrammarStubPage(Kind kind);
};

}  // namespace sorvani::app
