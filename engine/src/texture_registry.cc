/*
 * Maps integer ids to GTK widgets, holding a reference for each id until it is unregistered or the
 * registry is destroyed.
 */
#include "sorvani/engine/texture_registry.h"

namespace sorvani::engine {

TextureRegistry::~TextureRegistry() {
  for (auto& [id, w] : widgets_) g_object_unref(w);
}

std::int64_t TextureRegistry::registerWidget(GtkWidget* widget) {
  g_return_val_if_fail(GTK_IS_WIDGET(widget), 0);
  auto id = next_++;
  // Sinking takes over a new widget's floating reference, or adds one if the widget is already
  // owned.
  widgets_[id] = GTK_WIDGET(g_object_ref_sink(widget));
  return id;
}

GtkWidget* TextureRegistry::widget(std::int64_t id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

bool TextureRegistry::unregisterWidget(std::int64_t id) {
  auto it = widgets_.find(id);
  if (it == widgets_.end()) return false;
  g_object_unref(it->second);
  widgets_.erase(it);
  return true;
}

}  // namespace sorvani::engine
