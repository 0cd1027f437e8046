#pragma once
// The result of a stored attempt (opened from the history or by link): a spinner while the
// module loads it, then the module's result page, or the text that it has no correction.

#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/ui/practice_module/practice_module.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class PracticeStoredResultLoader : public Gtk::Box {
 public:
  PracticeStoredResultLoader(container::Container& c, std::shared_ptr<const PracticeModuleDescriptor> module,
                             practice_detail::ErasedResults results, std::string part, std::string attemptId,
                             std::string backRoute);

 private:
  static async::Task<void> load(container::Container* c, PracticeStoredResultLoader* self, async::LivenessToken alive,
                                std::string module, practice_detail::ErasedResults results, std::string part,
                                std::string attemptId);
  void show(Gtk::Widget& body);
  void showUnavailable();
  std::shared_ptr<const PracticeModuleDescriptor> module_;
  std::string backRoute_;
  Gtk::Spinner spinner_;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
