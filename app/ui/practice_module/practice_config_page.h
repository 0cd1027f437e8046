#pragma once
// The configuration of one part of a practice module: training or timed, the start, and the
// part's attempt history (an attempt with a correction opens its result).

#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/ui/practice_module/practice_module.h"
#include "app/ui/practice_module/zr_module_config_page.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class PracticeConfigPage : public Gtk::Box {
 public:
  PracticeConfigPage(container::Container& c, std::shared_ptr<const PracticeModuleDescriptor> module, std::string part);
  ZrModuleConfigPage& templatePage() { return *page_; }

 private:
  static async::Task<void> openAttempt(container::Container* c, PracticeConfigPage* self, async::LivenessToken alive,
                                       std::shared_ptr<const PracticeModuleDescriptor> module, std::string part,
                                       std::string attemptId);
  std::shared_ptr<const PracticeModuleDescriptor> module_;
  std::string part_;
  ZrModuleConfigPage* page_ = nullptr;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
