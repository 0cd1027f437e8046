#pragma once
// The result of a listening exercise just saved (or of a stored attempt): the result view over
// the part's attempts, which it follows. It moves on as every practice module does.

#include <memory>

#include <gtkmm.h>

#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/ui/practice_module/practice_module.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ListeningResultView;

class ListeningResultPage : public Gtk::ScrolledWindow {
 public:
  ListeningResultPage(container::Container& container, std::shared_ptr<const PracticeModuleDescriptor> module,
                      ListeningResultArgs args);
  ~ListeningResultPage() override;
  ListeningResultView* view() const { return view_; }

 private:
  container::Container& container_;
  ListeningResultArgs args_;
  ListeningResultView* view_ = nullptr;
  async::Liveness alive_;
  container::Watcher watcher_;
};

}  // namespace sorvani::app
