/*
 * Holds the visual base of the widget kit: its stylesheets, the theme's colours for code that
 * draws by itself, animation helpers and the window size that pages lay out for. Colours travel
 * both ways through one table of names: fallback definitions go out to GTK as CSS, and the values
 * in force are read back into a colour scheme, which is cached until the theme changes. Animations
 * run on the widget's frame clock and hold plain pointers to their objects, so their start, stop
 * and teardown order matters.
 */
#include "app/shared/widgets/zr_style.h"

#include <cmath>
#include <utility>

#include "app/core/extensions/context_ext.h"
#include "app/core/theme/app_theme.h"

namespace sorvani::app {

namespace {

// Pairs a CSS colour name with the scheme field it stands for, so that one table serves both
// writing the fallbacks and reading the colours back.
struct Role {
  const char* name;
  Color ColorScheme::*field;
};

// The primary container is missing here on purpose: its fallback comes from
// primaryContainerOrPrimary() and not from the plain field, so both users of the table treat it
// separately.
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

// Both sides use channels from 0 to 1 here, whereas Color's red(), green() and blue() count to
// 255.
Color fromRgba(const Gdk::RGBA& c) { return Color::fromRgb(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha()); }

// Reads the colours in force at a style context. A name that the stylesheets do not define keeps
// the value of the app's light or dark scheme, whichever suits the surface.
ColorScheme lookup(const Glib::RefPtr<Gtk::StyleContext>& ctx) {
  ColorScheme s = AppTheme::light().colorScheme;
  Gdk::RGBA bg;
  bool dark = false;
  if (ctx->lookup_color("zr_surface", bg)) {
    // The weights add up to 1, so a grey surface of 0.1 has a lightness of 0.1 and counts as dark,
    // one of 0.9 as light.
    double l = 0.2126 * bg.get_red() + 0.7152 * bg.get_green() + 0.0722 * bg.get_blue();
    dark = l < 0.5;
  }
  // Must come before the loop: it replaces the whole scheme and would wipe out colours already
  // read.
  if (dark) s = AppTheme::dark().colorScheme;
  for (const auto& r : roles()) {
    Gdk::RGBA c;
    if (ctx->lookup_color(r.name, c)) s.*(r.field) = fromRgba(c);
  }
  Gdk::RGBA pc;
  if (ctx->lookup_color("zr_primary_container", pc)) s.primaryContainer = fromRgba(pc);
  return s;
}

// Writes one class per text style, such as ".zr-body-large". The size is cut to whole pixels, so
// 14.5 would become 14px.
std::string textScaleCss() {
  TextTheme t;
  std::string css;
  auto add = [&](const char* name, const TextStyle& s) {
    css += std::string(".zr-") + name + " { font-size: " + std::to_string(static_cast<int>(s.size)) +
           "px; font-weight: " + std::to_string(s.weight) + "; }\n";
  };
  add("display-large", t.displayLarge);
  add("display-medium", t.displayMedium);
  add("display-small", t.displaySmall);
  add("headline-large", t.headlineLarge);
  add("headline-medium", t.headlineMedium);
  add("headline-small", t.headlineSmall);
  add("title-large", t.titleLarge);
  add("title-medium", t.titleMedium);
  add("title-small", t.titleSmall);
  add("body-large", t.bodyLarge);
  add("body-medium", t.bodyMedium);
  add("body-small", t.bodySmall);
  add("label-large", t.labelLarge);
  add("label-medium", t.labelMedium);
  add("label-small", t.labelSmall);
  return css;
}

// Named colours here are fallbacks: the theme stylesheet, installed above this one,
// defines the same names and wins.
std::string fallbackColorsCss() {
  std::string css;
  for (const auto& r : roles()) {
    css += "@define-color " + std::string(r.name) + " " + (AppTheme::light().colorScheme.*(r.field)).css() + ";\n";
  }
  css += "@define-color zr_primary_container " + AppTheme::light().colorScheme.primaryContainerOrPrimary().css() + ";\n";
  // The page background belongs to the theme and not to the colour scheme, so lookup() does not
  // read it back; the .zr-page rule uses it.
  css += "@define-color zr_page_background " + AppTheme::light().scaffoldBackgroundColor.css() + ";\n";
  return css;
}

std::string kitCss() {
  // The text scale goes first because, between equally specific rules, the later one wins: a label
  // with both a scale class and .zr-bold must end up with weight 700.
  std::string css = textScaleCss();
  css += R"CSS(
.zr-bold { font-weight: 700; }
.zr-semibold { font-weight: 600; }
.zr-muted { color: @zr_on_surface_variant; }
.zr-on-surface { color: @zr_on_surface; }
.zr-primary-text { color: @zr_primary; }
.zr-error-text { color: @zr_error; }

button.zr-kit-primary {
  background-image: none; background-color: @zr_primary; color: @zr_on_primary;
  border: none; border-radius: 16px; min-height: 32px; padding: 8px; box-shadow: none;
  font-size: 14px; font-weight: 600; text-shadow: none; -gtk-icon-shadow: none;
}
button.zr-kit-primary:hover { background-color: shade(@zr_primary, 1.12); }
button.zr-kit-primary:active { background-color: shade(@zr_primary, 0.9); }
button.zr-kit-primary:disabled { background-color: alpha(@zr_on_surface, 0.12); color: alpha(@zr_on_surface, 0.38); }
button.zr-kit-primary * { color: @zr_on_primary; }
button.zr-kit-primary.zr-loading:disabled { background-color: @zr_primary; }

button.zr-kit-secondary {
  background-image: none; background-color: transparent; color: @zr_primary;
  border: 1px solid @zr_primary; border-radius: 16px; min-height: 30px; padding: 8px; box-shadow: none;
  font-size: 14px; font-weight: 600; text-shadow: none;
}
button.zr-kit-secondary * { color: @zr_primary; }
button.zr-kit-tertiary * { color: @zr_primary; }
button.zr-kit-primary:disabled * { color: alpha(@zr_on_surface, 0.38); }
button.zr-kit-primary.zr-loading:disabled * { color: @zr_on_primary; opacity: 1; }
button.zr-kit-secondary:disabled *, button.zr-kit-tertiary:disabled * { color: alpha(@zr_on_surface, 0.38); }
button.zr-kit-secondary:hover { background-color: alpha(@zr_primary, 0.08); }
button.zr-kit-secondary:disabled { color: alpha(@zr_on_surface, 0.38); border-color: alpha(@zr_on_surface, 0.12); }

button.zr-kit-tertiary {
  background-image: none; background-color: transparent; color: @zr_primary; border: none;
  box-shadow: none; min-height: 28px; padding: 8px 12px; border-radius: 20px;
  font-size: 16px; font-weight: 600; text-shadow: none;
}
button.zr-kit-tertiary:hover { background-color: alpha(@zr_primary, 0.08); }
button.zr-kit-tertiary:disabled { color: alpha(@zr_on_surface, 0.38); }

button.zr-flat { background-image: none; background-color: transparent; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0; }
button.zr-flat:hover { background-color: alpha(@zr_on_surface, 0.06); }
button.zr-icon-button { border-radius: 999px; }
button.zr-card-surface { padding: 0; }
button.zr-card-surface label { color: @zr_on_surface; }
button.zr-card-surface label.zr-muted { color: @zr_on_surface_variant; }
button.zr-card-surface label.zr-primary-text { color: @zr_primary; }

.zr-field-label { font-size: 12px; color: @zr_on_surface_variant; }
.zr-field-error { font-size: 12px; color: @zr_error; }
entry.zr-entry { min-height: 40px; border-radius: 12px; padding-left: 12px; padding-right: 12px; }
entry.zr-entry.zr-invalid { border-color: @zr_error; }

.zr-banner-offline, .zr-banner-online { padding: 8px 16px; }
.zr-banner-offline { background-color: @zr_secondary; color: @zr_on_secondary; }
.zr-banner-offline * { color: @zr_on_secondary; }
.zr-banner-online { background-color: #1FB814; color: #FFFFFF; }
.zr-banner-online * { color: #FFFFFF; }
.zr-banner-text { font-size: 12px; font-weight: 600; }
.zr-consent-panel { background-color: @zr_surface_container_highest; box-shadow: 0 -2px 8px alpha(black, 0.2); }

.zr-surface { background-color: @zr_surface; }
.zr-page { background-color: @zr_page_background; }
.zr-top-bar { background-color: @zr_surface; }
.zr-bottom-bar { background-color: @zr_surface; border-top: 1px solid @zr_outline_variant; }
.zr-sidebar { background-color: @zr_surface; border-right: 1px solid @zr_outline_variant; }
.zr-sidebar-overlay { box-shadow: 4px 0 16px alpha(black, 0.28); }
.zr-nav-item-label { font-size: 11px; font-weight: 500; color: @zr_on_surface_variant; }
.zr-nav-item-label.zr-selected { font-weight: 700; color: @zr_primary; }
button.zr-sidebar-item { border-radius: 12px; padding: 10px 12px; }
.zr-sidebar-item label { font-weight: 500; color: @zr_on_surface; }
.zr-sidebar-item.zr-selected { background-color: @zr_primary; }
button.zr-sidebar-item.zr-selected:hover { background-color: shade(@zr_primary, 1.1); }
.zr-sidebar-item.zr-selected label { font-weight: 700; color: @zr_on_primary; }
.zr-scrim { background-color: alpha(@zr_scrim, 0.32); }

.zr-placeholder-block { background-color: alpha(@zr_surface_container_highest, 0.7); border-radius: 16px; }
.zr-outlined-box { border: 1px solid @zr_outline_variant; border-radius: 16px; }
.zr-rounded-box { background-color: @zr_surface_container_highest; border-radius: 16px; }
.zr-note-box { background-color: alpha(@zr_primary, 0.06); border-radius: 12px; }
.zr-segment { border-radius: 12px; background-color: alpha(@zr_on_surface, 0.05); padding: 4px; }
.zr-segment button { border-radius: 10px; background-image: none; background-color: transparent; border: 1px solid transparent; box-shadow: none; }
.zr-segment button label { font-weight: 700; color: @zr_on_surface_variant; }
.zr-segment button.zr-selected { background-color: @zr_surface; border-color: @zr_outline; }
.zr-segment button.zr-selected label { color: @zr_on_surface; }
progressbar.zr-progress trough { min-height: 4px; border-radius: 8px; background-color: @zr_surface_container_highest; border: none; }
progressbar.zr-progress progress { min-height: 4px; border-radius: 8px; background-color: @zr_primary; border: none; }
)CSS";
  return css;
}

}  // namespace

namespace {
// The named colours are defined once per screen (no widget defines its own), so one
// lookup serves every widget until the theme changes.
struct SchemeCache {
  // Empty means that the next request has to look the colours up.
  std::optional<ColorScheme> scheme;
  async::Subscription themeSub;
};
// Created on first use and never deleted, so the pointer captured by the theme listener stays
// valid until the process ends.
SchemeCache& schemeCache() {
  static SchemeCache* c = [] {
    auto* cache = new SchemeCache();
    cache->themeSub = AppScope::instance().onThemeChanged([cache] { cache->scheme.reset(); });
    return cache;
  }();
  return *c;
}
}  // namespace

// The first widget to ask after a reset fills the cache for the others. The scheme is returned as
// a copy, so a later reset does not touch colours a caller still holds.
ColorScheme zrColorsOf(Gtk::Widget& widget) {
  auto& cache = schemeCache();
  if (!cache.scheme) cache.scheme = lookup(widget.get_style_context());
  return *cache.scheme;
}

void zrForgetColors() { schemeCache().scheme.reset(); }

// Finds the colours when there is no widget to ask. A bare style context has no place in the
// widget tree, so it gets the path of a plain window. The result neither uses nor fills the cache.
ColorScheme zrDefaultColors() {
  auto ctx = Gtk::StyleContext::create();
  auto path = Gtk::WidgetPath();
  path.path_append_type(GTK_TYPE_WINDOW);
  ctx->set_path(path);
  if (auto screen = Gdk::Screen::get_default()) ctx->set_screen(screen);
  return lookup(ctx);
}

// The extra opacity multiplies the colour's own: 0.5 on a colour that is already half transparent
// paints at 0.25.
void zrSetSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double extraOpacity) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * extraOpacity);
}

Gdk::RGBA zrRgba(Color c, double extraOpacity) {
  Gdk::RGBA r;
  r.set_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * extraOpacity);
  return r;
}

// Lays one translucent colour over another and returns the single colour that looks the same.
// Half-opaque black over opaque white: the alpha is 0.5 + 1 * 0.5 = 1 and each channel (0 + 1 *
// 0.5) / 1 = 0.5, a mid grey.
Color zrBlend(Color top, Color bottom) {
  double ta = top.opacity(), ba = bottom.opacity();
  double a = ta + ba * (1 - ta);
  // Two fully transparent colours would otherwise lead to a division by zero.
  if (a <= 0) return Color(0);
  auto ch = [&](int t, int b) { return (t / 255.0 * ta + b / 255.0 * ba * (1 - ta)) / a; };
  return Color::fromRgb(ch(top.red(), bottom.red()), ch(top.green(), bottom.green()), ch(top.blue(), bottom.blue()), a);
}

void ensureZrStyles() {
  static bool done = false;
  auto screen = Gdk::Screen::get_default();
  // Without a screen the flag stays unset, so a later call can still install the styles.
  if (done || !screen) return;
  done = true;
  auto load = [&](const std::string& css, guint priority) {
    auto provider = Gtk::CssProvider::create();
    try {
      provider->load_from_data(css);
    } catch (const Glib::Error& e) {
      g_warning("UI kit stylesheet: %s", e.what().c_str());
    }
    // In GTK's numbers the fallback colours land at 210 and the kit's rules at 602. Swapping or
    // closing that gap would let the fallbacks override the theme's own colours.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, priority);
  };
  // Colour names: only a fallback, the app's theme stylesheet defines them above this.
  load(fallbackColorsCss(), GTK_STYLE_PROVIDER_PRIORITY_THEME + 10);
  // The kit's own rules sit above the theme's generic widget rules.
  load(kitCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

void zrAddClasses(Gtk::Widget& w, std::initializer_list<const char*> classes) {
  auto ctx = w.get_style_context();
  for (const char* c : classes) ctx->add_class(c);
}

Gtk::Label* zrLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  // With markup off, a text such as "a < b" or "Tom & Co" is shown as written and not parsed as
  // Pango markup.
  l->set_use_markup(false);
  l->set_text(text);
  zrAddClasses(*l, classes);
  return l;
}

// Fast at first, then slowing down: halfway through the time it has covered 0.875 of the way.
// easeInCubic is its mirror image, with 0.125 at the same moment.
double easeOutCubic(double t) {
  double u = 1 - t;
  return 1 - u * u * u;
}
double easeInCubic(double t) { return t * t * t; }

double easeOut(double t) {
  // cubic-bezier(0, 0, 0.58, 1): solve x(s) = t by bisection, return y(s).
  auto bez = [](double s, double p1, double p2) {
    // One coordinate of a Bezier curve from 0 to 1: the start point's term vanishes, and the end
    // point's is s * s * s.
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  // Bisection works because x rises steadily with s. Thirty halvings narrow s to about one part in
  // a billion; for t = 0.5 it settles near 0.626, and the result is about 0.685.
  for (int i = 0; i < 30; ++i) {
    s = (lo + hi) / 2;
    if (bez(s, 0, 0.58) < t) lo = s;
    else hi = s;
  }
  return bez(s, 0, 1);
}

// Runs one animation from 0 to 1, or from 1 to 0 in reverse. The first value is delivered before
// this returns, so the widget does not flash in its final state. Starting again replaces a running
// animation without calling its done function.
void ZrTween::start(Gtk::Widget& widget, int durationMs, std::function<void(double)> step, std::function<void()> done,
                    bool reverse) {
  stop();
  widget_ = &widget;
  // At least 1 ms, because tick() divides by the duration.
  duration_ = std::max(durationMs, 1);
  step_ = std::move(step);
  done_ = std::move(done);
  reverse_ = reverse;
  // Zero marks the start time as not taken yet. The first frame sets it, so a delay before that
  // frame does not eat into the animation.
  start_ = 0;
  value_ = reverse ? 1 : 0;
  if (step_) step_(value_);
  // GTK keeps a plain pointer to this object, so the tween must stay in place and be stopped
  // before it goes away while id_ is set.
  id_ = gtk_widget_add_tick_callback(widget.gobj(), &ZrTween::tick, this, nullptr);
  destroyed_ = widget.signal_unrealize().connect([this] {
    // Without a frame clock no frame arrives: finish at once.
    if (!id_) return;
    gtk_widget_remove_tick_callback(widget_->gobj(), id_);
    id_ = 0;
    value_ = reverse_ ? 0 : 1;
    // Both functions run from locals because done may destroy the tween and its members with it.
    // Moving done_ out also keeps it from being called a second time.
    auto step = step_;
    auto done = std::move(done_);
    if (step) step(value_);
    if (done) done();
  });
}

// Leaves the value where it is and does not call done. Clearing id_ makes a repeated stop
// harmless, since GTK would complain about removing a callback that is already gone.
void ZrTween::stop() {
  if (id_ && widget_) gtk_widget_remove_tick_callback(widget_->gobj(), id_);
  id_ = 0;
  destroyed_.disconnect();
}

gboolean ZrTween::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<ZrTween*>(data);
  gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->start_ == 0) self->start_ = now;
  // Frame times are in microseconds. With a duration of 200 ms, a frame 50000 after the start
  // gives 50 / 200 = 0.25, or a value of 0.75 in reverse. The clamp makes a late last frame land
  // exactly on the end value.
  double t = std::clamp((now - self->start_) / 1000.0 / self->duration_, 0.0, 1.0);
  self->value_ = self->reverse_ ? 1 - t : t;
  if (self->step_) self->step_(self->value_);
  if (t >= 1) {
    // Cleared before done runs: GTK removes this callback through the return value, so a stop()
    // from inside done must not remove it as well. If done starts the tween again, that start gets
    // its own callback id, which nothing here overwrites.
    self->id_ = 0;
    self->destroyed_.disconnect();
    auto done = std::move(self->done_);
    if (done) done();  // may destroy the owner: touch nothing afterwards
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Repeats a 0 to 1 cycle for as long as the widget is mapped and its window is shown, and asks for
// no frames otherwise.
ZrRepeatingAnimation::ZrRepeatingAnimation(Gtk::Widget& widget, double periodMs, std::function<void(double)> onFrame)
    : widget_(widget), period_(periodMs), onFrame_(std::move(onFrame)), guard_(widget, [this] {
        // The signals and the watch go before the ticking stops, so that none of them can start it
        // again.
        map_.disconnect();
        unmap_.disconnect();
        shown_.reset();
        stopTicking();
      }) {
  shown_ = std::make_unique<ZrWindowShownWatch>(widget_, [this] { stopTicking(); }, [this] { startTicking(); });
  map_ = widget_.signal_map().connect([this] { startTicking(); });
  unmap_ = widget_.signal_unmap().connect([this] { stopTicking(); });
  // A widget that is already mapped sends no map signal now, so the first start has to come from
  // here.
  if (widget_.get_mapped()) startTicking();
}

ZrRepeatingAnimation::~ZrRepeatingAnimation() = default;

void ZrRepeatingAnimation::setPeriod(double periodMs) {
  if (periodMs == period_) return;
  period_ = periodMs;
  // A negative origin makes the next tick compute a new one from the current value, so the motion
  // goes on from the same point at the new speed.
  origin_ = -1;
}

void ZrRepeatingAnimation::startTicking() {
  // Several signals lead here, and the test of id_ keeps them from adding a second tick callback.
  // shown_ is null while the constructor is still building the watch and after the guard has
  // dropped it.
  if (id_ || !guard_.widgetAlive() || !shown_ || !shown_->shown()) return;
  id_ = gtk_widget_add_tick_callback(widget_.gobj(), &ZrRepeatingAnimation::tick, this, nullptr);
}

// The origin is kept, so after a pause the cycle stands where it would have been without one.
void ZrRepeatingAnimation::stopTicking() {
  if (id_ && guard_.widgetAlive()) gtk_widget_remove_tick_callback(widget_.gobj(), id_);
  id_ = 0;
}

gboolean ZrRepeatingAnimation::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<ZrRepeatingAnimation*>(data);
  gint64 now = gdk_frame_clock_get_frame_time(clock);
  // For a value of 0.25 and a new period of 2000 ms the origin is set 500 ms back, and the
  // division below gives 500 / 2000 = 0.25 again.
  if (self->origin_ < 0) self->origin_ = now - static_cast<gint64>(self->value_ * self->period_ * 1000);
  double elapsed = (now - self->origin_) / 1000.0;
  // The remainder starts each cycle afresh: 2500 ms into a period of 1000 gives 0.5. The value
  // comes close to 1 but does not reach it.
  self->value_ = std::fmod(elapsed, self->period_) / self->period_;
  if (self->onFrame_) self->onFrame_(self->value_);
  return G_SOURCE_CONTINUE;
}

namespace {
// A window that has not been shown yet will open at its default size: pages built before it
// appears (the first page) lay out for that size, not the screen's, and so need no second
// layout in the first frames.
bool unshownWindowSize(Gtk::Widget* top, int& width, int& height) {
  auto* window = dynamic_cast<Gtk::Window*>(top);
  if (!window || window->get_visible()) return false;
  window->get_size(width, height);
  return width > 1 && height > 1;
}
}  // namespace

namespace {
// A page is built before the router puts it into the window: it lays out for the app's
// shown window, not for the screen. Laid out for the screen, a narrow window would first
// grow to the wide layout's minimum and then keep that width.
Gtk::Window* shownAppWindow() {
  for (auto* window : Gtk::Window::list_toplevels()) {
    // The window type leaves out popups such as menus and tooltips, which are also in GTK's list
    // of toplevels.
    if (window->get_visible() && window->get_window_type() == Gtk::WINDOW_TOPLEVEL && window->get_allocated_width() > 1)
      return window;
  }
  return nullptr;
}
}  // namespace

// Tries the sources from the most to the least exact: the size of the widget's own window, the
// default size of a window not shown yet, the app's shown window, then the screen. Without a
// screen the result is 0, which callers must be ready for.
double zrWindowWidth(Gtk::Widget& w) {
  auto* top = w.get_toplevel();
  // For a widget outside a window, get_toplevel() returns its topmost ancestor, which may be a
  // loose box, so the toplevel test is needed. GTK reports a size of 1 before the first
  // allocation, hence the comparison with 1.
  if (top && top->get_is_toplevel() && top->get_allocated_width() > 1) return top->get_allocated_width();
  int width, height;
  if (top && top->get_is_toplevel() && unshownWindowSize(top, width, height)) return width;
  if (auto* window = shownAppWindow()) return window->get_allocated_width();
  if (auto screen = Gdk::Screen::get_default()) return screen->get_width();
  return 0;
}

// Goes through the same sources as the width, so that both describe the same window in the usual
// case.
double zrWindowHeight(Gtk::Widget& w) {
  auto* top = w.get_toplevel();
  if (top && top->get_is_toplevel() && top->get_allocated_height() > 1) return top->get_allocated_height();
  int width, height;
  if (top && top->get_is_toplevel() && unshownWindowSize(top, width, height)) return height;
  if (auto* window = shownAppWindow()) return window->get_allocated_height();
  if (auto screen = Gdk::Screen::get_default()) return screen->get_height();
  return 0;
}

namespace {
// The state of one width listener. The last width starts at -1, which no window has, so the first
// allocation leads to a report.
struct WidthWatch {
  std::function<void(double)> fn;
  double last = -1;
  sigc::connection idle;
};
}  // namespace

void zrOnWindowWidthChanged(Gtk::Widget& w, std::function<void(double)> fn) {
  auto watch = std::make_shared<WidthWatch>();
  watch->fn = std::move(fn);
  Gtk::Widget* widget = &w;
  // Every window resize reallocates the widget; the width is read from the window, and the
  // callback runs on idle so that it may change the widget tree.
  w.signal_size_allocate().connect([watch, widget](Gtk::Allocation&) {
    double width = zrWindowWidth(*widget);
    // While an idle call is pending, further allocations add no other, so a burst of resize steps
    // ends in one report.
    if (width == watch->last || watch->idle.connected()) return;
    watch->idle = Glib::signal_idle().connect([watch, widget] {
      // Read again because the window may have changed size since the call was queued; if it is
      // back at the last reported width, nothing is reported.
      double now = zrWindowWidth(*widget);
      if (now != watch->last) {
        // Stored before the callback, which may rebuild the page and so set off new allocations;
        // with the old value still in place, those would queue the same report again.
        watch->last = now;
        watch->fn(now);
      }
      // Ends the idle source after one run, which also lets the next change of width queue a new
      // one.
      return false;
    });
  });
  // The pending call holds a plain pointer to the widget, so it must not run once the widget is
  // being taken down.
  w.signal_unrealize().connect([watch] { watch->idle.disconnect(); });
  // The watch lives as long as the two slots above, that is as long as the widget.
}

// For widgets that draw with theme colours themselves: a style change alone does not make their
// drawing code run with the new colours.
void zrRedrawOnStyle(Gtk::Widget& w) {
  Gtk::Widget* widget = &w;
  w.signal_style_updated().connect([widget] { widget->queue_draw(); });
}

Glib::RefPtr<Pango::Layout> zrTextLayout(Gtk::Widget& w, const std::string& text, double sizePx, int weight) {
  auto layout = w.create_pango_layout("");
  layout->set_text(text);
  Pango::FontDescription fd = w.get_style_context()->get_font();
  // An absolute size is in device units times PANGO_SCALE (1024), so 14 pixels become 14336. A
  // size in points would be scaled by the screen's font resolution and miss the requested pixels.
  fd.set_absolute_size(sizePx * PANGO_SCALE);
  fd.set_weight(static_cast<Pango::Weight>(weight));
  layout->set_font_description(fd);
  return layout;
}

}  // namespace sorvani::app
