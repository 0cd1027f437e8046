// The media plugins (audio playback and recording, WebRTC calls) as a module of their own:
// the runner loads it on the first call to one of them, so that GStreamer and its libraries
// are not mapped on the way to the first frame.
#include "sorvani/engine/plugin_registrar.h"
#include "sorvani/engine/plugin_registry.h"
#include "sorvani/plugins/audio_player.h"
#include "sorvani/plugins/audio_recorder.h"
#include "sorvani/plugins/webrtc.h"

extern "C" void sorvani_media_plugins_register(SorvaniPluginRegistry* registry) {
  g_autoptr(SorvaniPluginRegistrar) audio_player =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "AudioPlayerPlugin");
  audio_player_plugin_register_with_registrar(audio_player);
  g_autoptr(SorvaniPluginRegistrar) webrtc = sorvani_plugin_registry_get_registrar_for_plugin(registry, "WebrtcPlugin");
  webrtc_plugin_register_with_registrar(webrtc);
  g_autoptr(SorvaniPluginRegistrar) audio_recorder =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "AudioRecorderPlugin");
  audio_recorder_plugin_register_with_registrar(audio_recorder);
}
