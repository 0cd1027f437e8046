#pragma once
// The hub of a practice module: its parts from the module's part list, each opening the
// part's configuration.

#include <memory>

#include <gtkmm.h>

#include "app/ui/practice_module/practice_module.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class PracticeHubPage : public Gtk::Box {
 public:
  PracticeHubPage(container::Container& c, std::shared_ptr<const PracticeModuleDescriptor> module);
  ZrModuleExerciseTypePage& templatePage() { return *page_; }

 private:
  std::shared_ptr<const PracticeModuleDescriptor> module_;
  ZrModuleExerciseTypePage* page_ = nullptr;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
