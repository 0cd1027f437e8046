#pragma once
// A picture kept in Cairo's own pixel format (premultiplied ARGB32, this machine's byte
// order), so that a picture every start shows is mapped from the bundle instead of decoded.
// tools/asset-pixels writes one at build time next to the PNG it comes from, named
// "<picture>.png.pixels".

#include <cairo.h>

#include <filesystem>

namespace sorvani::app {

inline constexpr const char* kPixelsFileSuffix = ".pixels";

// Writes an ARGB32 `surface` to `file` through a temporary file renamed into place.
bool writePixelsFile(cairo_surface_t* surface, const std::filesystem::path& file);

// The picture in `file`, mapped copy-on-write: a new reference, or null when the file is
// missing, malformed, written on another kind of machine or not `width` x `height`.
cairo_surface_t* mapPixelsFile(const std::filesystem::path& file, int width, int height);

// Hands the pages of a picture mapPixelsFile mapped back to the kernel, once a copy of it is
// all that is painted: the picture stays readable, its pages read in again from the file when
// it is next used. Does nothing to any other surface.
void releasePixelsPages(cairo_surface_t* surface);

}  // namespace sorvani::app
