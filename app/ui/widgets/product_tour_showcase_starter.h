#pragma once
// Starts a page's tour targets when its route is the current step's.

#include <string>
#include <vector>

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

// Wraps one page: starts that page's keys when its route is the current step's.
class ProductTourShowcaseStarter : public Gtk::Box {
 public:
  ProductTourShowcaseStarter(container::Container& c, std::string routeName, std::vector<std::string> keys,
                             Gtk::Widget& page);

 private:
  void maybeStart();
  container::Container& c_;
  std::string routeName_;
  std::vector<std::string> keys_;
};

}  // namespace sorvani::app
