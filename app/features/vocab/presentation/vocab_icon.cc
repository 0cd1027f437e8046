/*
 * Draws the feature's icons from SVG fragments held in memory. A request goes from the widget's
 * draw handler, or from a direct call to the painter, into a renderer that fills a colour into the
 * fragment, rasterises it and keeps the result in a shared cache. The painter then centres the
 * image on the given point. An icon that can't be produced is simply not painted.
 */
#include "app/features/vocab/presentation/vocab_icon.h"

#include <map>

#include "app/models/logging/log.h"

namespace sorvani::app {

namespace {

// The table maps names to fragments on a 24 by 24 grid, with no svg element around them. The
// quoted value "C" marks where the colour goes, so a new glyph must use it in each fill or stroke
// that should follow the caller's colour.
const std::map<std::string, std::string>& glyphs() {
  static const std::map<std::string, std::string> g = {
      // clang-format off
      {"tag", R"(<path d="M3.5 12.5V4h8.5l8.5 8.5-8.5 8.5z" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/><circle cx="8" cy="8.5" r="1.6" fill="C"/>)"},
      {"bolt", R"(<path d="M13 2.5 5 13.5h6l-1 8 8-11h-6z" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)"},
      {"palette", R"(<path d="M12 3a9 9 0 1 0 0 18c1.4 0 2-1 1.5-2.2-.6-1.3.3-2.8 1.8-2.8H18a3 3 0 0 0 3-3c0-5.5-4-10-9-10z" fill="none" stroke="C" stroke-width="2"/><circle cx="7.5" cy="11" r="1.3" fill="C"/><circle cx="10" cy="7" r="1.3" fill="C"/><circle cx="15" cy="7.5" r="1.3" fill="C"/>)"},
      {"speed", R"(<path d="M4 17a8 8 0 1 1 16 0" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/><path d="M12 17l4-5" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
      {"fork", R"(<path d="M12 21v-7M12 14 6 8M12 14l6-6M6 8V4M6 4h4M18 8V4M18 4h-4" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"cards", R"(<rect x="7" y="3" width="13" height="15" rx="2" fill="none" stroke="C" stroke-width="2"/><path d="M4 7v12a2 2 0 0 0 2 2h10" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
      {"quiz", R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="17" r="1.2" fill="C"/>)"},
      {"fire", R"(<path d="M12 21c-4 0-6.5-2.7-6.5-6 0-3.5 3-5.5 3.5-9 2 1.3 3 3 3 5 1-1 1.6-2.2 1.8-3.6C16 9.2 18.5 12 18.5 15c0 3.3-2.5 6-6.5 6z" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)"},
      {"trophy", R"(<path d="M7 4h10v5a5 5 0 0 1-10 0zM7 6H4v1a3 3 0 0 0 3 3M17 6h3v1a3 3 0 0 1-3 3M12 14v3M8 20h8M9.5 17h5" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"touch", R"(<path d="M9 11V5.5a1.5 1.5 0 0 1 3 0V11m0-1.5a1.5 1.5 0 0 1 3 0V11m0-.5a1.5 1.5 0 0 1 3 0V15a6 6 0 0 1-6 6h-.5a6 6 0 0 1-4.8-2.4L4.5 15.5a1.5 1.5 0 0 1 2.3-1.9L9 15.5" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"search", R"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="C" stroke-width="2"/><path d="M15 15l5 5" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
      {"close", R"(<path d="M6 6l12 12M18 6 6 18" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)"},
      {"chevron-right", R"(<path d="M9 5l7 7-7 7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"chevron-down", R"(<path d="M5 9l7 7 7-7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"chevron-up", R"(<path d="M5 15l7-7 7 7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"quote", R"(<path d="M5 17c0-4 1-7 4-9l1 1.5C8.5 11 8 12.5 8 14h2v5H5zM14 17c0-4 1-7 4-9l1 1.5c-1.5 1.5-2 3-2 4.5h2v5h-5z" fill="C"/>)"},
      {"bulb", R"(<path d="M9 17h6M10 20.5h4M12 3a6 6 0 0 0-3.5 10.9c.4.3.5.8.5 1.3V17h6v-1.8c0-.5.2-1 .5-1.3A6 6 0 0 0 12 3z" fill="none" stroke="C" stroke-width="2" stroke-linejoin="round"/>)"},
      {"check", R"(<path d="M5 12.5l4.5 4.5L19 7.5" fill="none" stroke="C" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"cross", R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" stroke="C" stroke-width="2.4" stroke-linecap="round"/>)"},
      {"error", R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/><path d="M12 7v6" stroke="C" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="16.5" r="1.2" fill="C"/>)"},
      {"refresh", R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/><path d="M20 3.5v4.5h-4.5" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"double-left", R"(<path d="M12 6l-6 6 6 6M18 6l-6 6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"double-right", R"(<path d="M12 6l6 6-6 6M6 6l6 6-6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"back", R"(<path d="M20 12H5M11 5l-7 7 7 7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      // clang-format on
  };
  return g;
}

// Returns the image for a name, pixel size and colour, or null when the name is unknown, the size
// is not positive or the SVG can't be loaded.
Glib::RefPtr<Gdk::Pixbuf> render(const std::string& name, int size, Color color) {
  static std::map<std::tuple<std::string, int, std::uint32_t>, Glib::RefPtr<Gdk::Pixbuf>> cache;
  // The key holds the full argb value, so the same glyph at two opacities gets two images. Entries
  // stay in the cache while the program runs.
  auto key = std::make_tuple(name, size, color.argb);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto g = glyphs().find(name);
  Glib::RefPtr<Gdk::Pixbuf> pix;
  if (g != glyphs().end() && size > 0) {
    // Seven characters such as #1A2B3C and the closing zero fill the buffer exactly.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.red(), color.green(), color.blue());
    std::string body = g->second;
    // The quotes are part of the search, because path data also uses a bare C as the curve
    // command, as in the fire glyph. The replacement is nine characters long, two quotes and seven
    // for the colour, so p + 9 resumes right after it.
    for (auto p = body.find("\"C\""); p != std::string::npos; p = body.find("\"C\"", p + 9))
      body.replace(p, 3, std::string("\"") + hex + "\"");
    // The view box stays at 24 whatever the size, so the vector data scales to the requested
    // pixels. The hex colour has no alpha, which is why opacity is set on the root element.
    std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size) + "\" height=\"" +
                      std::to_string(size) + "\" viewBox=\"0 0 24 24\" opacity=\"" + std::to_string(color.opacity()) +
                      "\">" + body + "</svg>";
    try {
      auto loader = Gdk::PixbufLoader::create("svg");
      loader->write(reinterpret_cast<const guint8*>(doc.data()), doc.size());
      loader->close();
      pix = loader->get_pixbuf();
    } catch (const Glib::Error&) {
      // Drawn without the icon; the page stays usable.
      log::swallowed("vocab", "drawing an icon");
    }
  }
  // A null result is cached too, so a failing icon is tried and logged once per key rather than on
  // every redraw.
  cache[key] = pix;
  return pix;
}

}  // namespace

void vocabPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double size, Color color,
                    double cx, double cy) {
  // The size is rounded to whole pixels before the lookup, so 21.6 and 22 share one cached image.
  auto pix = render(name, static_cast<int>(std::lround(size)), color);
  if (!pix) return;
  // Saving and restoring keeps the pixbuf source from staying set in the caller's context.
  cr->save();
  // Goes from the centre point to the top left corner: a 22 pixel image centred on 22 starts at
  // 11.
  Gdk::Cairo::set_source_pixbuf(cr, pix, cx - pix->get_width() / 2.0, cy - pix->get_height() / 2.0);
  cr->paint();
  cr->restore();
}

VocabIcon::VocabIcon(std::string name, double size, Color color) : name_(std::move(name)), size_(size), color_(color) {
  set_size_request(static_cast<int>(size), static_cast<int>(size));
  set_valign(Gtk::ALIGN_CENTER);
}

bool VocabIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Centring on the allocation keeps the glyph in the middle when the parent gives more room than
  // was requested.
  vocabPaintIcon(cr, name_, size_, color_, get_allocated_width() / 2.0, get_allocated_height() / 2.0);
  return true;
}

}  // namespace sorvani::app
