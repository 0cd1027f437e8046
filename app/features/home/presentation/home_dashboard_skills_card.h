/*
 * A box built from the home data and the collapsible props; body() dereferences revealer_, so that
 * pointer has to be set before a caller asks for it.
 */
#pragma once
// The dashboard card of the five skills.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/models/home_data.h"

namespace sorvani::app {

class HomeDashboardSkillsCard : public Gtk::Box {
 public:
  HomeDashboardSkillsCard(const HomeData& data, HomeCollapsibleProps props);
  Gtk::Revealer& body() { return *revealer_; }

 private:
  Gtk::Revealer* revealer_ = nullptr;
};

}  // namespace sorvani::app
