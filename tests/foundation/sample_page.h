#pragma once
// A small page in the app's style for the UI test and the theme preview: texts that follow
// the language, the standard controls, a card, pictures and the brand gradient.

#include <gtkmm.h>

namespace sorvani::app::preview {

// `part` numbers the page ("Teil 2"); the title and body re-text on language changes.
Gtk::Widget* buildSamplePage(int part);

}  // namespace sorvani::app::preview
