#pragma once
// Incoming application links: the link the app was started with (the first entry-point
// argument that is a URI, i.e. has a scheme) and the ones that arrive later (the
// application's "open" requests, and the command lines of later starts that the runner hands
// over). A later link that arrives before the app listens waits for it.
//
// Method channel "sorvani/app_links":
//   "getInitialLink" -> string or null
//   "getLatestLink"  -> string or null (the initial link until a later one arrives)
// Event channel "sorvani/app_links/events": each later link as a string event.

#include "sorvani/engine/plugin_registrar.h"

void app_links_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);

// The command line of a later start (NULL-terminated): its first URI argument, as the initial
// link is found, arrives as a later link. Nothing happens without one or without the plugin.
void app_links_plugin_open_arguments(SorvaniPluginRegistrar* registrar, const gchar* const* arguments);
