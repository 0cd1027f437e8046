#pragma once
// The engine view: the widget the app draws in. Once realised it loads the app library and
// calls its entry point with the view as root container, then emits "first-frame" once
// the app's first page is in place and ready to be seen (see view.cc for the exact moment).

#include <gtk/gtk.h>

#include "sorvani/engine/plugin_bus.h"
#include "sorvani/engine/plugin_registry.h"
#include "sorvani/engine/project.h"
#include "sorvani/engine/texture_registry.h"

G_BEGIN_DECLS

#define SORVANI_TYPE_VIEW (sorvani_view_get_type())
G_DECLARE_FINAL_TYPE(SorvaniView, sorvani_view, SORVANI, VIEW, GtkBin)

// Floating reference, like any new widget; the view keeps a reference to the project.
SorvaniView* sorvani_view_new(SorvaniProject* project);

void sorvani_view_set_background_color(SorvaniView* self, const GdkRGBA* color);
void sorvani_view_get_background_color(SorvaniView* self, GdkRGBA* color);
SorvaniProject* sorvani_view_get_project(SorvaniView* self);
gboolean sorvani_view_get_first_frame_emitted(SorvaniView* self);
// Keeps "first-frame" back while the app's first page is not in place yet (its first route
// waits on a read, say). Every hold needs its release; a hold not released within a few
// seconds is dropped with a warning, so that the window still appears.
void sorvani_view_hold_first_frame(SorvaniView* self);
void sorvani_view_release_first_frame(SorvaniView* self);

G_END_DECLS

sorvani::engine::PluginBus* sorvani_view_get_messenger(SorvaniView* self);
sorvani::engine::TextureRegistry* sorvani_view_get_texture_registry(SorvaniView* self);
