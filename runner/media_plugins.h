#pragma once
#include "sorvani/engine/plugin_registry.h"

// Stands in for the media plugins (audio playback and recording, WebRTC calls) until their
// first use: the first call or listen on one of their channels loads lib/libsorvani_media.so
// beside libengine.so, which registers the real plugins, and is then handed to them. A
// module that cannot be loaded answers every call with "unavailable".
void sorvani_register_media_plugins_on_first_use(SorvaniPluginRegistry* registry);
