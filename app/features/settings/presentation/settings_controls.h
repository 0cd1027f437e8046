#pragma once
// The small controls of the settings page and its sub-pages: section header, the group box,
// the choice sheet and the back arrow.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

class AppLocalizations;

Gtk::Widget* settingsSectionHeader(const std::string& title);

// Entries one under the other in a rounded box, a thin line between neighbours.
Gtk::Widget* settingsGroup(const std::vector<Gtk::Widget*>& entries);

// A modal bottom sheet of choices with a check mark on the current one, which has the
// focus. `onPick` gets the index; the sheet closes on a pick, on Escape or a press beside it.
void showSettingsChoiceSheet(Gtk::Widget& from, const std::string& name, const std::vector<std::string>& labels,
                             int current, std::function<void(int)> onPick);

Gtk::Button* settingsBackArrow(const std::string& name);

}  // namespace sorvani::app
