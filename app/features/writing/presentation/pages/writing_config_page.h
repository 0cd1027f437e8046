#pragma once
// A writing part's configuration: practice or timed, its history of attempts (a corrected
// one opens its result), and the start into the preparation.

#include <string>

#include <gtkmm.h>

#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrModuleConfigPage;

class WritingConfigPage : public Gtk::Box {
 public:
  WritingConfigPage(container::Container& c, std::string type);

 private:
  void openAttempt(std::string attemptId);

  container::Container& c_;
  std::string type_;
  bool viewOnly_ = false;
  ZrModuleConfigPage* page_ = nullptr;
  async::Liveness alive_;
};

}  // namespace sorvani::app
