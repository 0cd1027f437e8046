#pragma once
// A key press and release delivered to a window as GTK would deliver a real one.

#include <gtk/gtk.h>

namespace sorvani::testing {

inline void deliverKey(GtkWidget* window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  for (auto type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.state = state;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0) {
      e->key.hardware_keycode = keys[0].keycode;
      e->key.group = keys[0].group;
    }
    g_free(keys);
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

}  // namespace sorvani::testing
