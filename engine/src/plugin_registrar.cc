/*
 * Gives a plugin one GObject through which it reaches a message bus, a texture registry and a
 * view, and in which it can keep its own data. The registrar shares ownership of the bus and the
 * textures but refers to the view weakly. Teardown has two steps: dispose destroys the plugin's
 * data, then finalize releases the shared objects that data may still use. The interface at the
 * end hands out registrars by plugin name.
 */
#include "sorvani/engine/plugin_registrar.h"

#include "sorvani/engine/plugin_registry.h"
#include "sorvani/engine/view.h"

struct _SorvaniPluginRegistrar {
  GObject parent_instance;
  gchar* name;
  // Held through a pointer because GObject allocates the instance as zeroed raw memory and frees
  // it without running C++ constructors or destructors; finalize has to delete it.
  std::shared_ptr<sorvani::engine::PluginBus>* messenger;
  std::shared_ptr<sorvani::engine::TextureRegistry>* textures;
  // Weak, since the view's table owns its registrars and a strong reference back would form a
  // cycle that keeps both alive.
  GWeakRef view;
  gpointer plugin_data;
  GDestroyNotify plugin_destroy;
};

G_DEFINE_TYPE(SorvaniPluginRegistrar, sorvani_plugin_registrar, G_TYPE_OBJECT)

static void clear_plugin_data(SorvaniPluginRegistrar* self) {
  // The slot is emptied before the callback runs, so a callback that reaches this registrar again
  // finds no data, and the second call from finalize destroys nothing twice.
  gpointer data = self->plugin_data;
  GDestroyNotify destroy = self->plugin_destroy;
  self->plugin_data = nullptr;
  self->plugin_destroy = nullptr;
  if (data && destroy) destroy(data);
}

static void sorvani_plugin_registrar_dispose(GObject* object) {
  // The plugin goes first, while the messenger it unregisters from still exists.
  clear_plugin_data(SORVANI_PLUGIN_REGISTRAR(object));
  G_OBJECT_CLASS(sorvani_plugin_registrar_parent_class)->dispose(object);
}

static void sorvani_plugin_registrar_finalize(GObject* object) {
  SorvaniPluginRegistrar* self = SORVANI_PLUGIN_REGISTRAR(object);
  // Catches data that was set after dispose had run.
  clear_plugin_data(self);
  delete self->messenger;
  delete self->textures;
  g_weak_ref_clear(&self->view);
  g_free(self->name);
  G_OBJECT_CLASS(sorvani_plugin_registrar_parent_class)->finalize(object);
}

static void sorvani_plugin_registrar_class_init(SorvaniPluginRegistrarClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = sorvani_plugin_registrar_dispose;
  G_OBJECT_CLASS(klass)->finalize = sorvani_plugin_registrar_finalize;
}

static void sorvani_plugin_registrar_init(SorvaniPluginRegistrar* self) { g_weak_ref_init(&self->view, nullptr); }

SorvaniPluginRegistrar* sorvani_plugin_registrar_new(const gchar* name,
                                                     std::shared_ptr<sorvani::engine::PluginBus> messenger,
                                                     std::shared_ptr<sorvani::engine::TextureRegistry> textures,
                                                     SorvaniView* view) {
  g_return_val_if_fail(name != nullptr && messenger != nullptr, nullptr);
  auto* self = SORVANI_PLUGIN_REGISTRAR(g_object_new(SORVANI_TYPE_PLUGIN_REGISTRAR, nullptr));
  self->name = g_strdup(name);
  self->messenger = new std::shared_ptr<sorvani::engine::PluginBus>(std::move(messenger));
  // Textures are optional, unlike the name and messenger: a null one is replaced by an empty
  // registry.
  if (!textures) textures = std::make_shared<sorvani::engine::TextureRegistry>();
  self->textures = new std::shared_ptr<sorvani::engine::TextureRegistry>(std::move(textures));
  g_weak_ref_set(&self->view, view);
  return self;
}

const gchar* sorvani_plugin_registrar_get_name(SorvaniPluginRegistrar* self) {
  g_return_val_if_fail(SORVANI_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->name;
}

sorvani::engine::PluginBus* sorvani_plugin_registrar_get_messenger(SorvaniPluginRegistrar* self) {
  g_return_val_if_fail(SORVANI_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->messenger->get();
}

sorvani::engine::TextureRegistry* sorvani_plugin_registrar_get_texture_registry(SorvaniPluginRegistrar* self) {
  g_return_val_if_fail(SORVANI_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->textures->get();
}

SorvaniView* sorvani_plugin_registrar_get_view(SorvaniPluginRegistrar* self) {
  g_return_val_if_fail(SORVANI_IS_PLUGIN_REGISTRAR(self), nullptr);
  // The view owns its registrars, so a live registrar's view is alive or being disposed.
  gpointer view = g_weak_ref_get(&self->view);
  if (!view) return nullptr;
  // Drops the reference g_weak_ref_get added, so the caller gets a borrowed pointer and must not
  // unref it.
  g_object_unref(view);
  return SORVANI_VIEW(view);
}

// The old data is destroyed before the new is stored. With a null destroy, the registrar just
// forgets the pointer.
void sorvani_plugin_registrar_set_plugin_data(SorvaniPluginRegistrar* self, gpointer data, GDestroyNotify destroy) {
  g_return_if_fail(SORVANI_IS_PLUGIN_REGISTRAR(self));
  clear_plugin_data(self);
  self->plugin_data = data;
  self->plugin_destroy = destroy;
}

gpointer sorvani_plugin_registrar_get_plugin_data(SorvaniPluginRegistrar* self) {
  g_return_val_if_fail(SORVANI_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->plugin_data;
}

// ---- the registry interface ----

G_DEFINE_INTERFACE(SorvaniPluginRegistry, sorvani_plugin_registry, G_TYPE_OBJECT)

static void sorvani_plugin_registry_default_init(SorvaniPluginRegistryInterface*) {}

SorvaniPluginRegistrar* sorvani_plugin_registry_get_registrar_for_plugin(SorvaniPluginRegistry* registry,
                                                                         const gchar* name) {
  g_return_val_if_fail(SORVANI_IS_PLUGIN_REGISTRY(registry), nullptr);
  g_return_val_if_fail(name != nullptr, nullptr);
  // SorvaniView's implementation creates the registrar on the first request for a name and returns
  // a new reference each time, which the caller has to unref.
  return SORVANI_PLUGIN_REGISTRY_GET_IFACE(registry)->get_registrar_for_plugin(registry, name);
}
