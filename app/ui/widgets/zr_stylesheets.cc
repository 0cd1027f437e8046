/*
 * Reads CSS from a resource bundle linked into the binary, parses it into GTK providers and adds
 * those to the default screen. Text goes from bundled() through providerFor() into zrStylesheet(),
 * which caches one provider per name; zrInstallStylesheet() puts that cached provider on the
 * screen once ensureZrStyles() has run. What is loaded or installed is remembered in
 * function-local statics, so these calls belong on the GTK main thread.
 */
#include "app/ui/widgets/zr_stylesheets.h"

#include <map>
#include <set>

#include "app/models/logging/log.h"
#include "app/foundation/theme/app_theme.h"
#include "app/ui/widgets/zr_colors.h"

// The bundle that glib-compile-resources makes of app/resources/styles.
extern "C" void sorvani_styles_register_resource(void);

namespace sorvani::app {

namespace {

constexpr const char* kPrefix = "/app/sorvani/styles/";

// The type scale follows the theme's text styles, so it is made from them, not kept twice.
std::string textScaleCss() {
  TextTheme t;
  std::string css;
  auto add = [&](const char* name, const TextStyle& s) {
    // The cast drops fractions of a pixel: a size of 14.5 becomes "font-size: 14px".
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

std::string bundled(const std::string& name) {
  // The static initialiser registers the bundle on the first call, as a global lookup finds only
  // registered resources.
  static const bool registered = [] {
    sorvani_styles_register_resource();
    return true;
  }();
  (void)registered;
  try {
    auto bytes = Gio::Resource::lookup_data_global(kPrefix + name);
    gsize size = 0;
    auto* data = static_cast<const char*>(bytes->get_data(size));
    // Copied with its explicit size, since data points into bytes, which is released on return.
    return std::string(data, size);
  } catch (const Glib::Error& e) {
    log::warning("theme", "stylesheet " + name + " is not in the bundle: " + e.what().raw());
    // Empty CSS still makes a provider, just one without rules, so a missing file costs styling
    // and not the caller.
    return {};
  }
}

Glib::RefPtr<Gtk::CssProvider> providerFor(const std::string& name, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css);
  } catch (const Glib::Error& e) {
    log::warning("theme", "stylesheet " + name + ": " + e.what().raw());
  }
  return provider;
}

}  // namespace

void ensureZrStyles() {
  static bool done = false;
  auto screen = Gdk::Screen::get_default();
  if (done || !screen) return;
  // Set only once a screen exists: a call made too early leaves the work to a later one.
  done = true;
  // Colour names: only a fallback, the app's theme stylesheet defines them above this.
  Gtk::StyleContext::add_provider_for_screen(screen, providerFor("palette", zrPaletteCss()),
                                             GTK_STYLE_PROVIDER_PRIORITY_THEME + 10);
  // The kit's own rules sit above the theme's generic widget rules.
  Gtk::StyleContext::add_provider_for_screen(screen, providerFor("kit.css", textScaleCss() + "\n" + bundled("kit.css")),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

Glib::RefPtr<Gtk::CssProvider> zrStylesheet(const std::string& name) {
  // Kept for the life of the process, as the screen keeps the installed ones.
  static auto& loaded = *new std::map<std::string, Glib::RefPtr<Gtk::CssProvider>>();
  // A new name gets an empty slot here, filled below. A missing file is cached as well, so its
  // warning is logged once.
  auto& provider = loaded[name];
  if (!provider) provider = providerFor(name, bundled(name));
  return provider;
}

void zrInstallStylesheet(const std::string& name, guint priority) {
  static auto& installed = *new std::set<std::string>();
  auto screen = Gdk::Screen::get_default();
  // The name alone is the key: a second call with another priority changes nothing. Without a
  // screen nothing is recorded, so the call can be repeated.
  if (!screen || installed.count(name)) return;
  ensureZrStyles();
  installed.insert(name);
  Gtk::StyleContext::add_provider_for_screen(screen, zrStylesheet(name), priority);
}

void zrAddClasses(Gtk::Widget& w, std::initializer_list<const char*> classes) {
  auto ctx = w.get_style_context();
  for (const char* c : classes) ctx->add_class(c);
}

}  // namespace sorvani::app
