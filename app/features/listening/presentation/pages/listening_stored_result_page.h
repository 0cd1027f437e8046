#pragma once
// The result of a stored attempt (history rows, links): the result page when the attempt
// was stored with its answers and key, else a notice and a way back.

#include <string>

#include <gtkmm.h>

#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ListeningStoredResultPage : public Gtk::Box {
 public:
  ListeningStoredResultPage(container::Container& container, std::string teilId, std::string attemptId,
                            std::string backRoute);

 private:
  async::Liveness alive_;
};

}  // namespace sorvani::app
