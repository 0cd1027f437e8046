#pragma once
// What one plugin gets at registration: the channels and the texture registry of its view.
// A plugin keeps its state alive by handing it to set_plugin_data; the state is destroyed
// when the registrar goes away (with its view), before the messenger.

#include <glib-object.h>

#include <memory>

#include "sorvani/engine/plugin_bus.h"
#include "sorvani/engine/texture_registry.h"

typedef struct _SorvaniView SorvaniView;

G_BEGIN_DECLS

#define SORVANI_TYPE_PLUGIN_REGISTRAR (sorvani_plugin_registrar_get_type())
G_DECLARE_FINAL_TYPE(SorvaniPluginRegistrar, sorvani_plugin_registrar, SORVANI, PLUGIN_REGISTRAR, GObject)

G_END_DECLS

// `view` may be NULL (tests, tools); the registrar does not keep it alive.
SorvaniPluginRegistrar* sorvani_plugin_registrar_new(const gchar* name,
                                                     std::shared_ptr<sorvani::engine::PluginBus> messenger,
                                                     std::shared_ptr<sorvani::engine::TextureRegistry> textures,
                                                     SorvaniView* view);

const gchar* sorvani_plugin_registrar_get_name(SorvaniPluginRegistrar* self);
sorvani::engine::PluginBus* sorvani_plugin_registrar_get_messenger(SorvaniPluginRegistrar* self);
sorvani::engine::TextureRegistry* sorvani_plugin_registrar_get_texture_registry(SorvaniPluginRegistrar* self);
// NULL when the registrar has no view or the view is gone.
SorvaniView* sorvani_plugin_registrar_get_view(SorvaniPluginRegistrar* self);

// Replaces (and destroys) any earlier data.
void sorvani_plugin_registrar_set_plugin_data(SorvaniPluginRegistrar* self, gpointer data, GDestroyNotify destroy);
gpointer sorvani_plugin_registrar_get_plugin_data(SorvaniPluginRegistrar* self);
