#pragma once
// The instruction above the gap-fill text (nothing when there is none).

#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class LuckentextExerciseHeader : public Gtk::Box {
 public:
  explicit LuckentextExerciseHeader(const std::string& instruction);
};

}  // namespace sorvani::app
