#pragma once
// Opens addresses in the desktop's default handler.
//
// Method channel "sorvani/url_launcher":
//   "canLaunch" {"url": string} -> bool: a valid http, https or mailto address with a handler
//   "launch"    {"url": string} -> true once the handler was started
// Error codes: "invalid_argument" (not a valid address, or a scheme other than http, https
// and mailto), "launch_failed" (message from the desktop).
// Only those schemes: addresses can come from server content, and file: or custom schemes
// would let it open local files or start other programs.

#include "sorvani/engine/plugin_registrar.h"

void url_launcher_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);
