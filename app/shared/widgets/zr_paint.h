#pragma once
// Cairo helpers for the kit's drawn surfaces.

#include <gtkmm.h>

#include "app/core/theme/color.h"

namespace sorvani::app {

void zrRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);
// A soft shadow under a rounded rectangle (blur approximated by stacked translucent rings).
void zrPaintShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double radius,
                   Color color, double dy, double blur);
void zrPaintCircleShadow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius, Color color,
                         double dy, double blur);
// Loads an asset picture ("assets/images/...") once; null when it is missing or broken.
Glib::RefPtr<Gdk::Pixbuf> zrAssetPixbuf(const std::string& assetPath);
// Paints `pix` into the box with "cover" (fill, cropped, centred) or "contain".
void zrPaintPixbuf(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& pix, double x, double y,
                   double w, double h, bool cover);

}  // namespace sorvani::app
