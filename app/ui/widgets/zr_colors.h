#pragma once
// The theme's colours as Cairo sees them: the named colours of the stylesheets (@zr_primary,
// ...) read back into a ColorScheme, and the small conversions a drawn control needs.

#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color_scheme.h"

namespace sorvani::app {

// The colour scheme in effect for `widget`: the named colours of the theme stylesheet
// (@zr_primary, ...) where the stylesheet defines them, else the light or dark brand
// scheme (by the stylesheet's background lightness).
ColorScheme zrColorsOf(Gtk::Widget& widget);
// The scheme of the current stylesheet for the default screen (no widget at hand).
ColorScheme zrDefaultColors();
// Drops the cached scheme (the theme controller's changes do this by themselves).
void zrForgetColors();

// The @define-color rules every stylesheet may rely on: the light scheme's names (a fallback,
// the theme stylesheet above defines them again for the theme in effect) and the brand
// colours that do not change with the theme.
std::string zrPaletteCss();

void zrSetSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double extraOpacity = 1.0);
Gdk::RGBA zrRgba(Color c, double extraOpacity = 1.0);
// "a over b" (both may be translucent; the result is opaque when b is).
Color zrBlend(Color top, Color bottom);
// WCAG contrast of two opaque colours, 1 to 21.
double zrContrast(Color a, Color b);
// `c`, darkened or lightened (whichever `background` asks for) just enough to reach
// `ratio` against it: text in an accent colour that stays readable.
Color zrReadableOn(Color c, Color background, double ratio = 4.5);

// Queues a redraw of a drawn control whenever its style (the theme) changes.
void zrRedrawOnStyle(Gtk::Widget& w);

}  // namespace sorvani::app
