#pragma once
// The app's keyboard commands as actions of its window, each with its accelerators:
//   win.back         Alt+Left, Alt+KP_Left, Back
//   win.refresh      F5
//   win.close-sheet  Escape
// A command is enabled only while a shown part of the app handles it, so its key works the
// same wherever the focus is, and a key that no one handles goes on to the focused control.

#include <functional>

#include <gtkmm.h>

namespace sorvani::app {

enum class ZrCommand { back, refresh, closeSheet };

// The action's name in its window's group ("back", "refresh", "close-sheet").
const char* zrCommandName(ZrCommand command);

// `run` handles `command` in the window of `owner` while `owner` is mapped, for as long as
// `owner` lives. The newest mapped owner of a command runs it.
void zrOnCommand(Gtk::Widget& owner, ZrCommand command, std::function<void()> run);

}  // namespace sorvani::app
