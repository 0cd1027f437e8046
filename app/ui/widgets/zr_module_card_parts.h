#pragma once
// What the module card and the module row tile share: the progress footer and the done mark.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

int clampProgressPercent(int progress);

// The footer of a card or tile: label and percentage, then a 4-high bar.
Gtk::Widget* buildZrProgressFooter(const std::string& label, int percent, std::optional<Color> accent);

// The done mark of a finished module: a check in a circle, in the primary colour.
Gtk::Widget* buildZrModuleDoneMark();

}  // namespace sorvani::app
