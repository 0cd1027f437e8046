#pragma once
// WebRTC (peer connections, capture, video). Registered so that the app's calls are
// answered, but not implemented on this desktop build yet.
//
// Method channel "sorvani/webrtc": every method fails with the error code "unavailable".
// Event channels under "sorvani/webrtc/..." are not served (listening fails as a missing
// plugin). Video, once implemented, reaches the app as widgets in the texture registry.

#include "sorvani/engine/plugin_registrar.h"

void webrtc_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);
