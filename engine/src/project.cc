/*
 * Keeps the settings a view reads when it starts the app: the entry point's arguments and the path
 * of the library to load. The setters store private copies, so the caller keeps ownership of what
 * it passes in. A change made after the view has started the app has no effect on that view.
 */
#include "sorvani/engine/project.h"

#include "sorvani/engine/bundle.h"

struct _SorvaniProject {
  GObject parent_instance;
  gchar** entrypoint_arguments;
  gchar* app_library_path;
};

G_DEFINE_TYPE(SorvaniProject, sorvani_project, G_TYPE_OBJECT)

static void sorvani_project_finalize(GObject* object) {
  SorvaniProject* self = SORVANI_PROJECT(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  g_clear_pointer(&self->app_library_path, g_free);
  G_OBJECT_CLASS(sorvani_project_parent_class)->finalize(object);
}

static void sorvani_project_class_init(SorvaniProjectClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = sorvani_project_finalize;
}

static void sorvani_project_init(SorvaniProject* self) {
  // An empty list is an array holding just the null terminator, not a null pointer, so
  // g_strv_length gives 0 on it.
  self->entrypoint_arguments = g_new0(gchar*, 1);
  self->app_library_path = g_strdup(sorvani::engine::defaultAppLibraryPath().c_str());
}

SorvaniProject* sorvani_project_new(void) { return SORVANI_PROJECT(g_object_new(SORVANI_TYPE_PROJECT, nullptr)); }

void sorvani_project_set_entrypoint_arguments(SorvaniProject* self, char** arguments) {
  g_return_if_fail(SORVANI_IS_PROJECT(self));
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = arguments ? g_strdupv(arguments) : g_new0(gchar*, 1);
}

// The returned array stays owned by the project and is freed by the next set call.
const gchar* const* sorvani_project_get_entrypoint_arguments(SorvaniProject* self) {
  g_return_val_if_fail(SORVANI_IS_PROJECT(self), nullptr);
  return self->entrypoint_arguments;
}

void sorvani_project_set_app_library_path(SorvaniProject* self, const gchar* path) {
  g_return_if_fail(SORVANI_IS_PROJECT(self));
  g_free(self->app_library_path);
  self->app_library_path = g_strdup(path);
}

const gchar* sorvani_project_get_app_library_path(SorvaniProject* self) {
  g_return_val_if_fail(SORVANI_IS_PROJECT(self), nullptr);
  return self->app_library_path;
}
