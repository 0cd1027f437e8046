#pragma once

namespace sorvani::runner {

// The app library's load (some 80,000 relocations into gtkmm, 8-12 ms) and gtkmm's wrapper tables
// (3-4 ms), made on a thread of their own beside GTK's and D-Bus's set-up on the main thread.
// The engine's own load of the library then finds it loaded, and the app's set-up of gtkmm finds
// it done. The library's static constructors run in that load: they build plain C++ objects and
// call neither GLib nor GTK. Nothing of the app runs on the thread after them.
void startAppLibraryLoad();

// Waits for that load to end; at once when none was started or it has ended. Called before the
// engine loads the library; a start that ends before its window is joined as the process ends.
void finishAppLibraryLoad();

}  // namespace sorvani::runner
