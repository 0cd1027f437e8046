/*
 * Combines two desktop settings into one light or dark answer and republishes it when either
 * changes. GNOME's setting is asked first and GTK's second; dark from either is enough, and light
 * is what remains. The notifier connects one shared callback to both sources, and a signal makes
 * it read the combined answer afresh.
 */
#include "app/foundation/theme/system_brightness.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>
#include <memory>

namespace sorvani::app {

namespace {

// The interface settings, or null when the schema (or its key) is not installed.
GSettings* interfaceSettings() {
  // Runs once and keeps its result, null included, for the life of the process. Schema and key are
  // checked first because GSettings aborts the program when asked for one that is not installed.
  static GSettings* settings = []() -> GSettings* {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) return nullptr;
    bool hasKey = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new("org.gnome.desktop.interface") : nullptr;
  }();
  return settings;
}

}  // namespace

Brightness currentPlatformBrightness() {
  if (GSettings* s = interfaceSettings()) {
    gchar* scheme = g_settings_get_string(s, "color-scheme");
    bool dark = scheme && std::strcmp(scheme, "prefer-dark") == 0;
    g_free(scheme);
    // A value other than "prefer-dark" does not settle on light; the GTK setting below still gets
    // its say.
    if (dark) return Brightness::dark;
  }
  if (GtkSettings* gs = gtk_settings_get_default()) {
    gboolean dark = FALSE;
    g_object_get(gs, "gtk-application-prefer-dark-theme", &dark, nullptr);
    if (dark) return Brightness::dark;
  }
  return Brightness::light;
}

Brightness PlatformBrightnessNotifier::build() {
  auto* self = this;
  auto token = aliveToken();
  // On the heap because the C signals keep this pointer after build() has returned.
  auto* fn = new std::function<void()>([self, token] {
    if (token) self->refresh();
  });
  auto notify = +[](gpointer, gpointer, gpointer data) { (*static_cast<std::function<void()>*>(data))(); };
  std::vector<std::pair<gpointer, gulong>> handlers;
  if (GtkSettings* gs = gtk_settings_get_default()) {
    handlers.emplace_back(gs,
                          g_signal_connect(gs, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(notify), fn));
  }
  if (GSettings* s = interfaceSettings()) {
    handlers.emplace_back(s, g_signal_connect(s, "changed::color-scheme", G_CALLBACK(notify), fn));
  }
  // Disconnecting comes before the delete, or a late signal would call a freed function.
  ref().onDispose([handlers, fn] {
    for (auto [obj, id] : handlers) g_signal_handler_disconnect(obj, id);
    delete fn;
  });
  return currentPlatformBrightness();
}

void PlatformBrightnessNotifier::refresh() {
  auto b = currentPlatformBrightness();
  if (b != state()) setState(b);
}

const container::NotifierProvider<PlatformBrightnessNotifier> platformBrightnessProvider(container::Options{
    "platformBrightnessProvider"});

}  // namespace sorvani::app
