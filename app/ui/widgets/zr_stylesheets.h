#pragma once
// The app's stylesheets: CSS files compiled into the binary as a resource bundle
// (app/resources/styles), each installed once on the default screen by the code that first
// needs it, at a fixed priority.

#include <initializer_list>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

// Installs the kit's stylesheet (and the palette of named colours) on the default screen
// once.
void ensureZrStyles();

// A stylesheet of the bundle by file name ("kit.css"), loaded once and shared.
Glib::RefPtr<Gtk::CssProvider> zrStylesheet(const std::string& name);
// Installs a stylesheet of the bundle on the default screen once, after the kit's.
void zrInstallStylesheet(const std::string& name, guint priority);

// Adds CSS classes to a widget.
void zrAddClasses(Gtk::Widget& w, std::initializer_list<const char*> classes);

}  // namespace sorvani::app
