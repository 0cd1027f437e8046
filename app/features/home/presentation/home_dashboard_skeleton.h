#pragma once

#include <gtkmm.h>

namespace sorvani::app {

// The static outline of the dashboard while nothing has been loaded yet.
class HomeDashboardSkeleton : public Gtk::Box {
 public:
  explicit HomeDashboardSkeleton(bool desktop);
};

}  // namespace sorvani::app
