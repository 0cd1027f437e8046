/*
 * Moves theme colours between ColorScheme and the stylesheets' named colours, and holds the colour
 * arithmetic for drawn controls. zrPaletteCss() writes the light scheme out as names, and lookup()
 * reads the names in effect back into a scheme; both walk the table in roles(), which keeps the
 * two directions in step. zrColorsOf() caches one scheme for all widgets until the theme changes
 * or zrForgetColors() is called.
 */
#include "app/ui/widgets/zr_colors.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/foundation/extensions/context_ext.h"
#include "app/foundation/theme/app_theme.h"

namespace sorvani::app {

namespace {

struct Role {
  const char* name;
  Color ColorScheme::*field;
};

// A colour added here is both written to the palette and read back. The primary container is
// handled apart in both places because the palette writes it through a fallback to the primary
// colour.
const std::vector<Role>& roles() {
  static const std::vector<Role> r = {
      {"zr_primary", &ColorScheme::primary},
      {"zr_on_primary", &ColorScheme::onPrimary},
      {"zr_on_primary_container", &ColorScheme::onPrimaryContainer},
      {"zr_secondary", &ColorScheme::secondary},
      {"zr_on_secondary", &ColorScheme::onSecondary},
      {"zr_secondary_container", &ColorScheme::secondaryContainer},
      {"zr_on_secondary_container", &ColorScheme::onSecondaryContainer},
      {"zr_tertiary", &ColorScheme::tertiary},
      {"zr_on_tertiary", &ColorScheme::onTertiary},
      {"zr_tertiary_container", &ColorScheme::tertiaryContainer},
      {"zr_on_tertiary_container", &ColorScheme::onTertiaryContainer},
      {"zr_error", &ColorScheme::error},
      {"zr_on_error", &ColorScheme::onError},
      {"zr_error_container", &ColorScheme::errorContainer},
      {"zr_on_error_container", &ColorScheme::onErrorContainer},
      {"zr_surface", &ColorScheme::surface},
      {"zr_on_surface", &ColorScheme::onSurface},
      {"zr_surface_variant", &ColorScheme::surfaceVariant},
      {"zr_on_surface_variant", &ColorScheme::onSurfaceVariant},
      {"zr_surface_container_lowest", &ColorScheme::surfaceContainerLowest},
      {"zr_surface_container_low", &ColorScheme::surfaceContainerLow},
      {"zr_surface_container", &ColorScheme::surfaceContainer},
      {"zr_surface_container_high", &ColorScheme::surfaceContainerHigh},
      {"zr_surface_container_highest", &ColorScheme::surfaceContainerHighest},
      {"zr_inverse_surface", &ColorScheme::inverseSurface},
      {"zr_on_inverse_surface", &ColorScheme::onInverseSurface},
      {"zr_inverse_primary", &ColorScheme::inversePrimary},
      {"zr_outline", &ColorScheme::outline},
      {"zr_outline_variant", &ColorScheme::outlineVariant},
      {"zr_shadow", &ColorScheme::shadow},
      {"zr_scrim", &ColorScheme::scrim},
      {"zr_surface_tint", &ColorScheme::surfaceTint},
  };
  return r;
}

// Gdk::RGBA channels run from 0 to 1, as Color::fromRgb takes them, while Color's own getters give
// 0 to 255.
Color fromRgba(const Gdk::RGBA& c) { return Color::fromRgb(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha()); }

// Starts from a complete built-in scheme and overwrites the names the stylesheet defines, so a
// partial stylesheet still yields usable colours. Without zr_surface the light scheme is the base.
ColorScheme lookup(const Glib::RefPtr<Gtk::StyleContext>& ctx) {
  ColorScheme s = AppTheme::light().colorScheme;
  Gdk::RGBA bg;
  bool dark = false;
  if (ctx->lookup_color("zr_surface", bg)) {
    // The weights add up to 1, so a grey surface of 0.1 in each channel gives 0.1 and selects the
    // dark scheme. This is a quick light-or-dark test on undecoded channels, unlike luminance()
    // below.
    double l = 0.2126 * bg.get_red() + 0.7152 * bg.get_green() + 0.0722 * bg.get_blue();
    dark = l < 0.5;
  }
  if (dark) s = AppTheme::dark().colorScheme;
  for (const auto& r : roles()) {
    Gdk::RGBA c;
    if (ctx->lookup_color(r.name, c)) s.*(r.field) = fromRgba(c);
  }
  Gdk::RGBA pc;
  if (ctx->lookup_color("zr_primary_container", pc)) s.primaryContainer = fromRgba(pc);
  return s;
}

}  // namespace

namespace {
// The named colours are defined once per screen (no widget defines its own), so one
// lookup serves every widget until the theme changes.
struct SchemeCache {
  // Empty means that the next zrColorsOf() call has to look the colours up.
  std::optional<ColorScheme> scheme;
  async::Subscription themeSub;
};
// The cache is created on first use and never freed, so the pointer captured by the theme callback
// stays valid until the program ends.
SchemeCache& schemeCache() {
  static SchemeCache* c = [] {
    auto* cache = new SchemeCache();
    cache->themeSub = AppScope::instance().onThemeChanged([cache] { cache->scheme.reset(); });
    return cache;
  }();
  return *c;
}
}  // namespace

// The widget's style context is used only when the cache is empty; otherwise the argument has no
// influence. The scheme is returned as a copy, so a caller that keeps it will not see later theme
// changes.
ColorScheme zrColorsOf(Gtk::Widget& widget) {
  auto& cache = schemeCache();
  if (!cache.scheme) cache.scheme = lookup(widget.get_style_context());
  return *cache.scheme;
}

void zrForgetColors() { schemeCache().scheme.reset(); }

// Builds a style context for a bare window path and does not touch the cache, so each call costs a
// full lookup.
ColorScheme zrDefaultColors() {
  auto ctx = Gtk::StyleContext::create();
  auto path = Gtk::WidgetPath();
  path.path_append_type(GTK_TYPE_WINDOW);
  ctx->set_path(path);
  if (auto screen = Gdk::Screen::get_default()) ctx->set_screen(screen);
  return lookup(ctx);
}

void zrSetSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double extraOpacity) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * extraOpacity);
}

Gdk::RGBA zrRgba(Color c, double extraOpacity) {
  Gdk::RGBA r;
  r.set_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * extraOpacity);
  return r;
}

// Channels are weighted by opacity and divided by the resulting one, as Color is not
// premultiplied. White at 0.5 over black at 0.5 gives opacity 0.75 and channels of 0.5 / 0.75,
// about 0.67. Two fully transparent colours return early, which avoids dividing by zero.
Color zrBlend(Color top, Color bottom) {
  double ta = top.opacity(), ba = bottom.opacity();
  double a = ta + ba * (1 - ta);
  if (a <= 0) return Color(0);
  auto ch = [&](int t, int b) { return (t / 255.0 * ta + b / 255.0 * ba * (1 - ta)) / a; };
  return Color::fromRgb(ch(top.red(), bottom.red()), ch(top.green(), bottom.green()), ch(top.blue(), bottom.blue()), a);
}

namespace {
// Relative luminance as WCAG defines it: each sRGB channel is made linear before weighting.
// Opacity is ignored.
double luminance(Color c) {
  auto lin = [](int v) {
    double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}
}  // namespace

// The order of the arguments does not matter. Black and white give 1.05 / 0.05 = 21, equal colours
// give 1.
double zrContrast(Color a, Color b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color zrReadableOn(Color c, Color background, double ratio) {
  if (zrContrast(c, background) >= ratio) return c;
  // Towards black on a light background, towards white on a dark one.
  const Color end = luminance(background) > 0.18 ? Color::black() : Color::white();
  Color out = end;
  // Moves in steps of 5 percent and stops at the first that suffices, keeping as much of the hue
  // as possible. If a higher ratio cannot be reached, step 20 leaves pure black or white.
  for (int step = 1; step <= 20; ++step) {
    out = Color::lerp(c, end, step / 20.0);
    if (zrContrast(out, background) >= ratio) break;
  }
  return out;
}

std::string zrPaletteCss() {
  const ColorScheme& light = AppTheme::light().colorScheme;
  std::string css;
  for (const auto& r : roles()) css += "@define-color " + std::string(r.name) + " " + (light.*(r.field)).css() + ";\n";
  css += "@define-color zr_primary_container " + light.primaryContainerOrPrimary().css() + ";\n";
  // This name and those below serve the stylesheets only; lookup() does not read them back.
  css += "@define-color zr_page_background " + AppTheme::light().scaffoldBackgroundColor.css() + ";\n";
  // The same in every theme: the onboarding's navy page and the "back online" banner.
  css += "@define-color zr_brand_navy " + brand::navy.css() + ";\n";
  css += "@define-color zr_brand_orange " + brand::orange.css() + ";\n";
  css += "@define-color zr_white " + Color::white().css() + ";\n";
  css += "@define-color zr_success " + Color(0xFF1FB814).css() + ";\n";
  // Video tiles: dark behind any picture, light text over it, in both themes.
  css += "@define-color zr_video_background " + Color(0xFF111418).css() + ";\n";
  css += "@define-color zr_on_video " + Color(0xFFF2F4F7).css() + ";\n";
  return css;
}

// The handler hangs on the widget's own signal and so goes away with it, which keeps the raw
// pointer valid.
void zrRedrawOnStyle(Gtk::Widget& w) {
  Gtk::Widget* widget = &w;
  w.signal_style_updated().connect([widget] { widget->queue_draw(); });
}

}  // namespace sorvani::app
