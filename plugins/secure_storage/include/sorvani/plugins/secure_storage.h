#pragma once
// Secure key storage in the desktop's secret service (libsecret), one item per key under
// the schema "app.sorvani.desktop.SecureStorage" with the attribute "key". Every call is
// asynchronous; nothing is ever written to a plain file.
//
// Method channel "sorvani/secure_storage":
//   "read"      {"key": string}                  -> string, or null when absent
//   "write"     {"key": string, "value": string} -> null (replaces an existing value)
//   "delete"    {"key": string}                  -> null (also when absent)
//   "readAll"   {}                               -> {key: value, ...}
//   "deleteAll" {}                               -> null
// Error codes: "invalid_argument"; "secure_storage_error" when the secret service fails
// (not running, locked, cancelled); the message is the service's.

#include "sorvani/engine/plugin_registrar.h"

void secure_storage_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);
