#include "plugin_registrant.h"

#include "media_plugins.h"

#include "sorvani/plugins/app_links.h"
#include "sorvani/plugins/secure_storage.h"
#include "sorvani/plugins/url_launcher.h"

void sorvani_register_plugins(SorvaniPluginRegistry* registry) {
  sorvani_register_media_plugins_on_first_use(registry);
  g_autoptr(SorvaniPluginRegistrar) secure_storage_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "SecureStoragePlugin");
  secure_storage_plugin_register_with_registrar(secure_storage_registrar);
  g_autoptr(SorvaniPluginRegistrar) app_links_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "AppLinksPlugin");
  app_links_plugin_register_with_registrar(app_links_registrar);
  g_autoptr(SorvaniPluginRegistrar) url_launcher_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "UrlLauncherPlugin");
  url_launcher_plugin_register_with_registrar(url_launcher_registrar);
}
