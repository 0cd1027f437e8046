#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// Program name and application id.
#define SORVANI_APPLICATION_ID "app.sorvani.desktop"

MyApplication* my_application_new();

// The copy of the command line after the program name (NULL-terminated; empty until the
// command line has been handled).
const gchar* const* my_application_get_entrypoint_arguments(MyApplication* self);
