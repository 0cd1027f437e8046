// asset_pixels IN.png OUT [WIDTH HEIGHT]: writes the picture in Cairo's own pixel format (see
// app/ui/utils/pixels_file.h), for the bundle; with a size, scaled to it as zrPaintAsset
// scales (app/ui/widgets/zr_paint.cc), so that the app can map it instead.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

#include "app/ui/utils/pixels_file.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s IN.png OUT [WIDTH HEIGHT]\n", argv[0]);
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
  cairo_surface_t* out = argb;
  if (argc == 5) {
    int sw = std::atoi(argv[3]), sh = std::atoi(argv[4]);
    if (sw <= 0 || sh <= 0) {
      std::fprintf(stderr, "%s: bad size %sx%s\n", argv[1], argv[3], argv[4]);
      return 2;
    }
    // The original scaled with Cairo's "good" filter, as the app does.
    out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cr = cairo_create(out);
    cairo_scale(cr, static_cast<double>(sw) / w, static_cast<double>(sh) / h);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(argb);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
  }
  bool ok = sorvani::app::writePixelsFile(out, argv[2]);
  if (out != argb) cairo_surface_destroy(out);
  cairo_surface_destroy(argb);
  cairo_surface_destroy(png);
  if (!ok) std::perror(argv[2]);
  return ok ? 0 : 1;
}
