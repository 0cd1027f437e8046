#pragma once
// Hands out one registrar per plugin name (the view implements it).

#include <glib-object.h>

#include "sorvani/engine/plugin_registrar.h"

G_BEGIN_DECLS

#define SORVANI_TYPE_PLUGIN_REGISTRY (sorvani_plugin_registry_get_type())
G_DECLARE_INTERFACE(SorvaniPluginRegistry, sorvani_plugin_registry, SORVANI, PLUGIN_REGISTRY, GObject)

struct _SorvaniPluginRegistryInterface {
  GTypeInterface g_iface;
  SorvaniPluginRegistrar* (*get_registrar_for_plugin)(SorvaniPluginRegistry* registry, const gchar* name);
};

// Transfer full: the caller releases it. Asking twice for a name gives the same registrar.
SorvaniPluginRegistrar* sorvani_plugin_registry_get_registrar_for_plugin(SorvaniPluginRegistry* registry,
                                                                         const gchar* name);

G_END_DECLS
