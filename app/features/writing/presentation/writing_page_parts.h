#pragma once
// What the writing pages share: how they move between routes and their app bar.

#include <functional>
#include <initializer_list>
#include <string>

#include <gtkmm.h>

#include "sorvani/router/uri.h"

namespace sorvani::app {

// Pushes a named route of the root router and lets it run on by itself.
void writingPushNamed(const std::string& name, router::Params query);

// A label that starts at the left and wraps.
Gtk::Label* writingLabel(const std::string& text, std::initializer_list<const char*> classes = {});

// "Leave" at the start, the title, and, with `timerOut`, a timer at the end (stored there).
Gtk::Box* writingAppBar(const std::string& title, std::function<void()> onLeave, Gtk::Label** timerOut, bool centred);

}  // namespace sorvani::app
