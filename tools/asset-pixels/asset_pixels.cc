// asset_pixels IN.png OUT: writes the picture in Cairo's own pixel format (see
// app/ui/utils/pixels_file.h), for the bundle.
#include <cairo.h>

#include <cstdio>

#include "app/ui/utils/pixels_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.png OUT\n", argv[0]);
    return 2;
  }
  cairo_surface_t* png = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(cairo_surface_status(png)));
    cairo_surface_destroy(png);
    return 1;
  }
  // An opaque PNG decodes to RGB24: the app's copy is always ARGB32.
  int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool ok = sorvani::app::writePixelsFile(argb, argv[2]);
  cairo_surface_destroy(argb);
  cairo_surface_destroy(png);
  if (!ok) std::perror(argv[2]);
  return ok ? 0 : 1;
}
