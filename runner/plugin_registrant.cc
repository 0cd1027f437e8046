#include "plugin_registrant.h"

#include "sorvani/plugins/app_links.h"
#include "sorvani/plugins/audio_player.h"
#include "sorvani/plugins/audio_recorder.h"
#include "sorvani/plugins/secure_storage.h"
#include "sorvani/plugins/url_launcher.h"
#include "sorvani/plugins/webrtc.h"

void sorvani_register_plugins(SorvaniPluginRegistry* registry) {
  g_autoptr(SorvaniPluginRegistrar) audio_player_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "AudioPlayerPlugin");
  audio_player_plugin_register_with_registrar(audio_player_registrar);
  g_autoptr(SorvaniPluginRegistrar) secure_storage_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "SecureStoragePlugin");
  secure_storage_plugin_register_with_registrar(secure_storage_registrar);
  g_autoptr(SorvaniPluginRegistrar) webrtc_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "WebrtcPlugin");
  webrtc_plugin_register_with_registrar(webrtc_registrar);
  g_autoptr(SorvaniPluginRegistrar) app_links_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "AppLinksPlugin");
  app_links_plugin_register_with_registrar(app_links_registrar);
  g_autoptr(SorvaniPluginRegistrar) audio_recorder_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "AudioRecorderPlugin");
  audio_recorder_plugin_register_with_registrar(audio_recorder_registrar);
  g_autoptr(SorvaniPluginRegistrar) url_launcher_registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "UrlLauncherPlugin");
  url_launcher_plugin_register_with_registrar(url_launcher_registrar);
}
