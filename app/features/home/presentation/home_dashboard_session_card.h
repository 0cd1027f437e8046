#pragma once
// The dashboard card of the session of the day.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/models/home_data.h"

namespace sorvani::app {

class HomeDashboardSessionCard : public Gtk::Box {
 public:
  HomeDashboardSessionCard(const HomeData& data, HomeSessionCardProps props);
};

}  // namespace sorvani::app
