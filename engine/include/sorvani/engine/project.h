#pragma once
// An engine project: what a view needs to start the app (arguments and app library).

#include <glib-object.h>

G_BEGIN_DECLS

#define SORVANI_TYPE_PROJECT (sorvani_project_get_type())
G_DECLARE_FINAL_TYPE(SorvaniProject, sorvani_project, SORVANI, PROJECT, GObject)

SorvaniProject* sorvani_project_new(void);

// Copies the NULL-terminated vector; NULL means no arguments.
void sorvani_project_set_entrypoint_arguments(SorvaniProject* self, char** arguments);
// Never NULL; owned by the project.
const gchar* const* sorvani_project_get_entrypoint_arguments(SorvaniProject* self);

// Defaults to lib/libapp.so beside the executable.
void sorvani_project_set_app_library_path(SorvaniProject* self, const gchar* path);
const gchar* sorvani_project_get_app_library_path(SorvaniProject* self);

G_END_DECLS
