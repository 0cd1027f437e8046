#pragma once
// What a result page calls to open the tip sheet of the part it shows.

#include <optional>
#include <string>
#include <utility>

#include <gtkmm.h>

namespace sorvani::app {

struct PrepTipsNavigation {
  // The sheet's skill and part for a module identifier and a part identifier; none when the
  // module has no tips or the part is not a number above 0.
  static std::optional<std::pair<std::string, int>> targetFor(const std::string& moduleId, const std::string& partId);
  // Pushes the sheet ("prepTips"), or shows the information snack bar when there is none.
  static void openForModule(Gtk::Widget* context, const std::string& moduleId, const std::string& partId);
};

}  // namespace sorvani::app
