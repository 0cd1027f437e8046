#pragma once
// The listening hub: the parts of this week's model test, each opening its configuration.

#include <gtkmm.h>

#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrModuleExerciseTypePage;

class ListeningExerciseTypePage : public Gtk::Box {
 public:
  explicit ListeningExerciseTypePage(container::Container& container);
  ~ListeningExerciseTypePage() override;

 private:
  container::Container& container_;
  async::Liveness alive_;
  container::Watcher watcher_;
  ZrModuleExerciseTypePage* template_ = nullptr;
};

}  // namespace sorvani::app
