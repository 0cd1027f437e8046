#pragma once
// Symbolic icons at a size and colour, painted or as surfaces. Icon names are the desktop
// icon theme's, plus the kit's own "zr-…" glyphs.

#include <map>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"

namespace sorvani::app {

// The kit's own glyphs ("zr-…" names) as written: the elements of a 24 x 24 SVG viewBox.
const std::map<std::string, std::string>& zrOwnGlyphSources();

// The icon at `size` in `color`, made once per size and colour (an LRU cache of a few MB);
// null when the name is unknown.
Cairo::RefPtr<Cairo::ImageSurface> zrIconSurface(const std::string& icon, int size, Color color);
// The same as a pixbuf (for GTK widgets that take one).
Glib::RefPtr<Gdk::Pixbuf> zrIconPixbuf(const std::string& icon, int size, Color color);
// Paints the icon centred at (cx, cy).
void zrPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& icon, double size, Color color, double cx,
                 double cy);

}  // namespace sorvani::app
