#pragma once
// What the two tip-sheet pages share: their message and spinner, and the way back from a
// sheet.

#include <string>

#include <gtkmm.h>

namespace sorvani::app::prep_tips {

// A semi-bold title and, when there is one, the detail below it.
Gtk::Widget* messageBlock(const std::string& title, const std::string& detail, int pad);
Gtk::Widget* spinner();
// Back to the page below, else to the dashboard.
void back();

}  // namespace sorvani::app::prep_tips
