#pragma once
// The configuration of one listening part: practice or timed, its history of attempts, the start.

#include <string>

#include <gtkmm.h>

#include "app/shared/models/exercise_attempt.h"
#include "app/shared/utils/exams_module_navigation.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrModuleConfigPage;

class ListeningConfigPage : public Gtk::Box {
 public:
  ListeningConfigPage(container::Container& container, std::string teilId);
  ~ListeningConfigPage() override;

 private:
  void openAttempt(const ExerciseAttempt& attempt);

  container::Container& container_;
  std::string teilId_;
  ExamsNavContext nav_ = ExamsNavContext::current();
  async::Liveness alive_;
  container::Watcher watcher_;
  ZrModuleConfigPage* template_ = nullptr;
};

}  // namespace sorvani::app
