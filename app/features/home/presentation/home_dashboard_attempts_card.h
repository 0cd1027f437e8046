#pragma once
// The dashboard card of the recent attempts.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/models/home_data.h"

namespace sorvani::app {

class HomeDashboardAttemptsCard : public Gtk::Box {
 public:
  HomeDashboardAttemptsCard(const HomeData& data, HomeCollapsibleProps props,
                            std::function<void(const std::string& moduleId)> onOpenModule);
  Gtk::Revealer& body() { return *revealer_; }

 private:
  Gtk::Revealer* revealer_ = nullptr;
};

}  // namespace sorvani::app
