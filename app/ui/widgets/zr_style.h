#pragma once
// The UI kit's style helpers in one include: colours (zr_colors.h), stylesheets
// (zr_stylesheets.h), tweens (zr_tween.h) and the window size (zr_window_size.h), plus the
// small label helpers below.

#include <string>

#include <gtkmm.h>

#include "app/foundation/utils/shown_text.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_stylesheets.h"
#include "app/ui/widgets/zr_tween.h"
#include "app/ui/widgets/zr_window_size.h"

namespace sorvani::app {

// A label for text that may come from outside: plain text, never markup.
Gtk::Label* zrLabel(const std::string& text, std::initializer_list<const char*> classes = {});
// The one way text from the server reaches a label: plain text, cut by shownText so that a
// hostile answer costs what a label costs (tools/check-source flags a server field set on a
// label any other way). A page whose purpose is reading a long text gives a larger cap.
Gtk::Label* shownLabel(const std::string& text, std::initializer_list<const char*> classes = {},
                       std::size_t maxChars = kShownTextMaxChars);
void setShownText(Gtk::Label& label, const std::string& text, std::size_t maxChars = kShownTextMaxChars);
// Sets a widget's accessible name (screen readers) and returns it.
template <class W>
W* zrAccessible(W* w, const std::string& name) {
  w->get_accessible()->set_name(name);
  return w;
}

// Pango layout helpers for drawing text with the widget's font.
Glib::RefPtr<Pango::Layout> zrTextLayout(Gtk::Widget& w, const std::string& text, double sizePx, int weight);

}  // namespace sorvani::app
