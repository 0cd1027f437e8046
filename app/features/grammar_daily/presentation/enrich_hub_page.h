#pragma once
// The enrichment hub: the grammar and the vocabulary tracks.

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

class EnrichHubPage : public Gtk::Box {
 public:
  explicit EnrichHubPage(container::Container& c);
};

}  // namespace sorvani::app
