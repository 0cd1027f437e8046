/*
 * Turns an icon name, a pixel size and a colour into a picture, and paints it or hands it out as a
 * pixbuf. A name is looked up among the built-in glyph sources first, which are parsed when needed
 * and replayed with Cairo, and in the GTK icon theme after that. Either way the result is an
 * ARGB32 image surface kept in one shared cache, and both the painting and the pixbuf path go
 * through it. The table of parsed glyphs is a plain static map without a lock, so calls belong on
 * one thread, the GTK one.
 */
#include "app/ui/widgets/zr_icon_paint.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/widgets/zr_glyph_paths.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// The kit's own glyphs, 24 x 24, drawn with "COLOR".
const std::map<std::string, std::string>& ownGlyphs() {
  // The texts must stay within what ZrGlyphPaths reads: its constructor throws on anything else,
  // and it runs when a glyph is first asked for, so a typo shows up only then. A fixed colour,
  // such as the white tick of zr-check-circle-symbolic, does not follow the caller's colour.
  static const std::map<std::string, std::string> g = {
      {"zr-target-symbolic",
       R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COLOR" stroke-width="2"/>
          <circle cx="12" cy="12" r="5" fill="none" stroke="COLOR" stroke-width="2"/>
          <circle cx="12" cy="12" r="1.6" fill="COLOR"/>)"},
      {"zr-clipboard-symbolic",
       R"(<rect x="5" y="4.5" width="14" height="17" rx="2" fill="none" stroke="COLOR" stroke-width="2"/>
          <rect x="9" y="2.5" width="6" height="4" rx="1" fill="COLOR"/>
          <path d="M8.5 11h7M8.5 15h7" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-school-symbolic",
       R"(<path d="M12 4 2 9l10 5 10-5z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M6 11.2v4.3c0 1.6 2.7 3 6 3s6-1.4 6-3v-4.3" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M21 9v6" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-book-open-symbolic",
       R"(<path d="M12 6.5C10 5 7 4.5 3 4.8v13.4c4-.3 7 .2 9 1.8 2-1.6 5-2.1 9-1.8V4.8c-4-.3-7 .2-9 1.7z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M12 6.5V20" stroke="COLOR" stroke-width="2"/>)"},
      {"zr-cloud-off-symbolic",
       R"(<path d="M7 18h10.5a3.5 3.5 0 0 0 .6-6.95A6 6 0 0 0 7.2 9.2 4.4 4.4 0 0 0 7 18z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M3.5 3.5l17 17" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-cloud-done-symbolic",
       R"(<path d="M7 19h10.5a3.5 3.5 0 0 0 .6-6.95A6 6 0 0 0 7.2 10.2 4.4 4.4 0 0 0 7 19z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M9 14.5l2 2 4-4" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-inbox-symbolic",
       R"(<path d="M4 13l2.5-8h11L20 13v6H4z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M4 13h4.5l1 2h5l1-2H20" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>)"},
      {"zr-check-circle-symbolic",
       R"(<circle cx="12" cy="12" r="10" fill="COLOR"/>
          <path d="M7.5 12.3l3 3 6-6.3" fill="none" stroke="white" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-check-circle-outline-symbolic",
       R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M7.8 12.3l2.8 2.8 5.6-5.8" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-error-outline-symbolic",
       R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M12 7v6" stroke="COLOR" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="16.5" r="1.2" fill="COLOR"/>)"},
      {"zr-info-outline-symbolic",
       R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M12 11v6" stroke="COLOR" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="7.6" r="1.2" fill="COLOR"/>)"},
      {"zr-warning-symbolic",
       R"(<path d="M12 3.5 2.5 20h19z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M12 10v4.5" stroke="COLOR" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="17.2" r="1.1" fill="COLOR"/>)"},
      {"zr-wifi-off-symbolic",
       R"(<path d="M2.5 9a14 14 0 0 1 19 0M5.5 12.3a9.5 9.5 0 0 1 13 0M8.6 15.5a5 5 0 0 1 6.8 0" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>
          <circle cx="12" cy="19" r="1.5" fill="COLOR"/><path d="M3.5 3.5l17 17" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-lock-outline-symbolic",
       R"(<rect x="5" y="10.5" width="14" height="10" rx="2" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M8 10.5V7.5a4 4 0 0 1 8 0v3" fill="none" stroke="COLOR" stroke-width="2"/>)"},
      {"zr-topic-symbolic",
       R"(<path d="M4 5h16v11H9l-5 4z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M8 9h8M8 12.5h5" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-timer-symbolic",
       R"(<circle cx="12" cy="13.5" r="7.5" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M12 13.5V9.5M9.5 2.5h5M19 6.5l-1.5 1.5" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-history-symbolic",
       R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>
          <path d="M3.5 4v4h4" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
          <path d="M12 8v4.5l3 2" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-headphones-symbolic",
       R"(<path d="M4 17v-4a8 8 0 0 1 16 0v4" fill="none" stroke="COLOR" stroke-width="2"/>
          <rect x="3" y="14" width="5" height="7" rx="2" fill="COLOR"/><rect x="16" y="14" width="5" height="7" rx="2" fill="COLOR"/>)"},
      {"zr-mic-symbolic",
       R"(<rect x="9" y="3" width="6" height="11" rx="3" fill="COLOR"/>
          <path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-pen-symbolic",
       R"(<path d="M4 20l1-4.5L15.5 5a2.1 2.1 0 0 1 3 3L8 18.5z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M13.5 7l3 3" stroke="COLOR" stroke-width="2"/>)"},
      {"zr-spellcheck-symbolic",
       R"(<path d="M3 14 6.5 4h1L11 14M4.4 10.5h5.2" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
          <path d="M10 16.5l3.5 3.5L21 12.5" fill="none" stroke="COLOR" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-image-symbolic",
       R"(<rect x="3" y="4" width="18" height="16" rx="2" fill="none" stroke="COLOR" stroke-width="2"/>
          <circle cx="8.5" cy="9.5" r="1.8" fill="COLOR"/><path d="M4 18l5-5 3.5 3.5L15 14l5 4" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>)"},
      {"zr-mail-symbolic",
       R"(<rect x="3" y="5" width="18" height="14" rx="2.5" fill="none" stroke="COLOR" stroke-width="2"/>
          <path d="M4 7l8 6 8-6" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>)"},
      {"zr-star-symbolic",
       R"(<path d="M12 2.8l2.8 5.9 6.4.8-4.7 4.4 1.2 6.4L12 17.2l-5.7 3.1 1.2-6.4-4.7-4.4 6.4-.8z" fill="COLOR"/>)"},
      {"zr-star-outline-symbolic",
       R"(<path d="M12 3.8l2.5 5.2 5.7.7-4.2 3.9 1.1 5.7L12 16.5l-5.1 2.8 1.1-5.7-4.2-3.9 5.7-.7z" fill="none" stroke="COLOR" stroke-width="1.8" stroke-linejoin="round"/>)"},
      {"zr-close-symbolic",
       R"(<path d="M6 6l12 12M18 6L6 18" stroke="COLOR" stroke-width="2.4" stroke-linecap="round"/>)"},
      {"zr-menu-symbolic",
       R"(<path d="M4 7h16M4 12h16M4 17h16" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
      {"zr-arrow-back-symbolic",
       R"(<path d="M20 12H5M11 5l-7 7 7 7" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-refresh-symbolic",
       R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>
          <path d="M20 3.5v4.5h-4.5" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-logout-symbolic",
       R"(<path d="M10 4H5v16h5" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <path d="M9.5 12H20M16 8l4 4-4 4" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},
      {"zr-eye-symbolic",
       R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <circle cx="12" cy="12" r="3" fill="COLOR"/>)"},
      {"zr-eye-off-symbolic",
       R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" fill="none" stroke="COLOR" stroke-width="2" stroke-linejoin="round"/>
          <circle cx="12" cy="12" r="3" fill="COLOR"/><path d="M4 4l16 16" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)"},
  };
  return g;
}

// Parsed once per glyph, on first use.
const ZrGlyphPaths* ownGlyph(const std::string& icon) {
  // Callers get pointers into this map. Its nodes do not move when further glyphs are inserted and
  // nothing is erased, so those pointers hold for the life of the program; a vector would break
  // that.
  static std::map<std::string, ZrGlyphPaths> parsed;
  if (auto it = parsed.find(icon); it != parsed.end()) return &it->second;
  const auto& own = ownGlyphs();
  auto it = own.find(icon);
  // Null sends zrIconSurface on to the theme, so a built-in glyph wins over a theme icon of the
  // same name.
  if (it == own.end()) return nullptr;
  // The glyph is constructed before emplace runs. If parsing throws, nothing is stored, and the
  // next request for the name parses again.
  return &parsed.emplace(icon, ZrGlyphPaths(it->second)).first->second;
}

// A theme icon, from the theme's pre-rendered pictures: the SVG loader (and the libraries it
// brings, several MB resident) stays out of the process.
Glib::RefPtr<Gdk::Pixbuf> themeIcon(const std::string& icon, int size, Color color) {
  auto theme = Gtk::IconTheme::get_default();
  if (!theme) return {};
  // FORCE_SIZE asks for a picture scaled to the requested size rather than the nearest one the
  // theme has. With NO_SVG, an icon that the theme has only as SVG counts as not found.
  auto info = theme->lookup_icon(icon, size, Gtk::ICON_LOOKUP_FORCE_SIZE | Gtk::ICON_LOOKUP_NO_SVG);
  if (!info) return {};
  try {
    bool wasSymbolic = false;
    auto fg = zrRgba(color);
    // The four colours are foreground, success, warning and error; giving the same one for all
    // paints a symbolic icon in a single colour. An icon that is not symbolic is loaded with its
    // own colours, and the flag that tells so is not used.
    return info.load_symbolic(fg, fg, fg, fg, wasSymbolic);
  } catch (const Glib::Error&) {
    // A picture that fails to load ends like a missing name, so the caller has one null check for
    // both.
    return {};
  }
}

using Key = std::tuple<std::string, int, std::uint32_t>;
// Icons are painted on every frame of an animation: each is made once per size and colour.
// An empty surface stands for an unknown name.
ByteLruCache<Key, Cairo::RefPtr<Cairo::ImageSurface>>& surfaces() {
  // The limit is 2 MiB, counted by the weight function below. A 24 x 24 icon has a stride of 96
  // bytes and weighs 96 * 24 + 64 = 2368, so the limit has room for 885 of them.
  static ByteLruCache<Key, Cairo::RefPtr<Cairo::ImageSurface>> c(
      2 * 1024 * 1024, [](const Cairo::RefPtr<Cairo::ImageSurface>& s) -> std::size_t {
        // An empty entry weighs 64 instead of nothing, so that remembered misses count against the
        // limit too.
        return s ? static_cast<std::size_t>(s->get_stride()) * s->get_height() + 64 : 64;
      });
  return c;
}

}  // namespace

const std::map<std::string, std::string>& zrOwnGlyphSources() { return ownGlyphs(); }

// The surface returned is the very one held by the cache, not a copy. Treat it as read-only:
// drawing on it would change the icon for later callers with the same name, size and colour.
Cairo::RefPtr<Cairo::ImageSurface> zrIconSurface(const std::string& icon, int size, Color color) {
  // Rejected before the cache is touched, so sizes of zero or less leave no entry behind.
  if (size <= 0) return {};
  // The whole ARGB value is part of the key, alpha included: the same icon at two opacities makes
  // two entries.
  Key key{icon, size, color.argb};
  auto& cache = surfaces();
  // The test asks whether there is an entry, not whether it holds a picture. A hit may therefore
  // return null, for a name that already failed.
  if (auto hit = cache.get(key)) return *hit;
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  if (const auto* glyph = ownGlyph(icon)) {
    // A new image surface starts fully transparent, so only the glyph's own pixels are set.
    // Drawing scales from 24 to the size: at 48 the factor is 2, and a stroke of width 2 becomes 4
    // pixels wide.
    surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
    auto cr = Cairo::Context::create(surface);
    glyph->draw(cr->cobj(), size, color.argb);
    surface->flush();
  } else if (auto pix = themeIcon(icon, size, color)) {
    // Takes the size of the loaded picture rather than the one asked for, since a theme picture
    // need not be square. Callers must read the width and height from the surface.
    surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pix->get_width(), pix->get_height());
    auto cr = Cairo::Context::create(surface);
    // Painting through Cairo also converts the pixels, from the pixbuf's plain alpha to the
    // premultiplied alpha of ARGB32.
    Gdk::Cairo::set_source_pixbuf(cr, pix, 0, 0);
    cr->paint();
    // Completes pending drawing, so that code reading the pixels directly finds them finished.
    surface->flush();
  }
  // Stored even when null. Without that, a name that cannot be found would cost a theme lookup on
  // each repaint.
  cache.put(key, surface);
  return surface;
}

// Only the surface comes from the cache. The pixbuf is a new copy on each call, so a caller that
// needs it often should keep it, and changing it leaves the cached icon alone.
Glib::RefPtr<Gdk::Pixbuf> zrIconPixbuf(const std::string& icon, int size, Color color) {
  auto surface = zrIconSurface(icon, size, color);
  if (!surface) return {};
  GdkPixbuf* pix = gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, surface->get_width(), surface->get_height());
  // The call above returns a reference that belongs to the caller, and wrap takes it over, so no
  // unref is needed here.
  return pix ? Glib::wrap(pix) : Glib::RefPtr<Gdk::Pixbuf>();
}

void zrPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& icon, double size, Color color, double cx,
                 double cy) {
  // Pictures are made in whole pixels: 20.4 gives 20. A size below 0.5 rounds to 0, for which
  // there is no surface, and nothing is painted.
  int px = static_cast<int>(std::lround(size));
  auto surface = zrIconSurface(icon, px, color);
  if (!surface) return;
  cr->save();
  // Turns the centre into a top left corner, using the real surface size: a 20 x 20 icon centred
  // at (16, 16) starts at (6, 6). The save and restore around it keep the caller's source and
  // other drawing state as they were.
  zrPaintSurface(cr, surface, cx - surface->get_width() / 2.0, cy - surface->get_height() / 2.0);
  cr->restore();
}

}  // namespace sorvani::app
