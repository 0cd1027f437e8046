#pragma once
// Widgets (video) that plugins hand to the app by id. The registry holds a reference to
// each registered widget until it is unregistered.

#include <gtk/gtk.h>

#include <cstdint>
#include <map>

namespace sorvani::engine {

class TextureRegistry {
 public:
  TextureRegistry() = default;
  ~TextureRegistry();
  TextureRegistry(const TextureRegistry&) = delete;
  TextureRegistry& operator=(const TextureRegistry&) = delete;

  // Returns the new id (> 0).
  std::int64_t registerWidget(GtkWidget* widget);
  // Borrowed; nullptr for an unknown id.
  GtkWidget* widget(std::int64_t id) const;
  bool unregisterWidget(std::int64_t id);

 private:
  std::map<std::int64_t, GtkWidget*> widgets_;
  std::int64_t next_ = 1;
};

}  // namespace sorvani::engine
