#pragma once
// The dashboard card of the readiness goal, the streak and the week.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/models/home_data.h"

namespace sorvani::app {

class HomeDashboardGoalCard : public Gtk::Box {
 public:
  // `desktop`: with the week dots and the streak hint.
  HomeDashboardGoalCard(const HomeData& data, const std::string& language, bool desktop);
};

}  // namespace sorvani::app
