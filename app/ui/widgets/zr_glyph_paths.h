#pragma once
// The kit's own glyphs drawn straight with Cairo: each is written in the small part of SVG
// that icons need (circle, rect with rounded corners, path with every path command; fill,
// stroke, stroke width, caps and joins), read once and replayed at any size and colour. No
// SVG library is loaded at run time for them.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvani::app {

class ZrGlyphPaths {
 public:
  // `body`: the elements of a 24 x 24 viewBox; "COLOR" stands for the colour drawn with.
  // Throws std::invalid_argument on anything outside the subset (a typo in a glyph).
  explicit ZrGlyphPaths(const std::string& body);
  ~ZrGlyphPaths();
  ZrGlyphPaths(ZrGlyphPaths&&) noexcept;
  ZrGlyphPaths& operator=(ZrGlyphPaths&&) noexcept;

  // Draws into `cr` at its current origin, scaled from 24 to `size`, "COLOR" as `argb`
  // (0xAARRGGBB; the alpha applies to the glyph as a whole, as an SVG root opacity does).
  void draw(cairo_t* cr, double size, std::uint32_t argb) const;

  struct Element;

 private:
  std::vector<Element> elements_;
};

// Appends the outline of SVG path data `d` to the current path of `cr`. Throws
// std::invalid_argument on malformed data.
void zrAppendSvgPath(cairo_t* cr, const std::string& d);

}  // namespace sorvani::app
