#include "my_application.h"

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_preload.h"
#include "heap_pages.h"
#include "instance_lock.h"
#include "plugin_registrant.h"
#include "sorvani/engine/engine.h"
#include "sorvani/plugins/app_links.h"

// Last: Xlib's macros (Success, None, ...) would clash with names in the headers above.
#ifdef SORVANI_HAVE_X11
#include <gdk/gdkx.h>
#endif

struct _MyApplication {
  GtkApplication parent_instance;
  char** entrypoint_arguments;
  // Later starts on the same data folder hand their command line over while this lives.
  sorvani::runner::InstanceLock* hand_overs;
  GtkWindow* window;  // weak
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

static gboolean settle_heap_cb(gpointer) {
  sorvani::runner::settleHeapAfterStart();
  return G_SOURCE_REMOVE;
}

// The start is over with the window's first paint: the heap settles when the loop has
// nothing else to do.
static gboolean first_paint_cb(GtkWidget* window, cairo_t*, gpointer) {
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(first_paint_cb), nullptr);
  g_idle_add_full(G_PRIORITY_LOW, settle_heap_cb, nullptr, nullptr);
  return FALSE;
}

// Reveals the window once the engine has the app's first page ready.
static void first_frame_cb(MyApplication*, SorvaniView* view) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  g_signal_connect_after(window, "draw", G_CALLBACK(first_paint_cb), nullptr);
  gtk_widget_show(window);
}

// A later start's command line: its link goes to the app as a link that arrived while it
// runs (the app checks it as it checks its own command line), and the window comes forward.
static void my_application_take_hand_over(MyApplication* self, const sorvani::runner::HandOver& hand_over) {
  GtkWindow* window = self->window;
  if (window == nullptr) return;
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
  if (view != nullptr && SORVANI_IS_VIEW(view)) {
    std::vector<const gchar*> argv;
    for (const auto& a : hand_over.arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    g_autoptr(SorvaniPluginRegistrar) registrar =
        sorvani_plugin_registry_get_registrar_for_plugin(SORVANI_PLUGIN_REGISTRY(view), "AppLinksPlugin");
    app_links_plugin_open_arguments(registrar, argv.data());
  }
  // A window still waiting for its first frame comes up by itself.
  if (!gtk_widget_get_visible(GTK_WIDGET(window))) return;
  // The launcher's startup id carries the time of the learner's click, which lets the window
  // manager bring the window forward, and ends the launcher's busy cursor.
  if (!hand_over.startupId.empty()) gtk_window_set_startup_id(window, hand_over.startupId.c_str());
  gtk_window_present(window);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  sorvani::runner::finishAppLibraryLoad();
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  self->window = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&self->window));

  // A header bar fits GNOME Shell and Wayland; other X11 window managers draw their own
  // title bar, so a header bar there would give two.
  gboolean use_header_bar = TRUE;
#ifdef SORVANI_HAVE_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) use_header_bar = FALSE;
  }
#endif
  if (use_header_bar) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, "Sorvani");
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, "Sorvani");
  }

  gtk_window_set_default_size(window, 1280, 720);

  g_autoptr(SorvaniProject) project = sorvani_project_new();
  sorvani_project_set_entrypoint_arguments(project, self->entrypoint_arguments);

  SorvaniView* view = sorvani_view_new(project);
  GdkRGBA background_color;
  gdk_rgba_parse(&background_color, "#000000");
  sorvani_view_set_background_color(view, &background_color);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // The window stays hidden until the engine has its first frame.
  g_signal_connect_swapped(view, "first-frame", G_CALLBACK(first_frame_cb), self);
  gtk_widget_realize(GTK_WIDGET(view));

  sorvani_register_plugins(SORVANI_PLUGIN_REGISTRY(view));

  // The focus is left to the page: when the window shows, GTK gives it to the first
  // focusable control.
  // `project` is released here; the view holds it.
}

// A later start whose running copy does not answer: the learner who clicked a link or the
// launcher would otherwise see nothing happen. Nothing of the data folder is touched.
static void my_application_tell_not_answering(const std::string& language) {
  if (!gtk_init_check(nullptr, nullptr)) return;  // no display: the message on stderr is all
  struct Texts {
    const char* title;
    const char* body;
    const char* close;
  };
  static const Texts de{"Sorvani läuft bereits, reagiert aber nicht.",
                        "Das geöffnete Sorvani-Fenster antwortet nicht. Warten Sie einen Moment oder schließen Sie "
                        "es, und starten Sie Sorvani dann erneut.",
                        "Schließen"};
  static const Texts en{"Sorvani is already running but not responding.",
                        "The open Sorvani window does not answer. Wait a moment or close it, then start Sorvani again.",
                        "Close"};
  static const Texts fr{"Sorvani est déjà ouvert mais ne répond pas.",
                        "La fenêtre Sorvani ouverte ne répond pas. Patientez un instant ou fermez-la, puis relancez "
                        "Sorvani.",
                        "Fermer"};
  const Texts& t = language == "en" ? en : language == "fr" ? fr : de;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", t.title);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", t.body);
  gtk_dialog_add_button(GTK_DIALOG(dialog), t.close, GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), "Sorvani");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // Everything after the program name goes to the app.
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = g_strdupv(*arguments + 1);

  // One process per data folder: a later start hands its command line to the first and ends
  // here, before it opens the display or touches the folder.
  using sorvani::runner::InstanceLock;
  sorvani::runner::HandOver hand_over;
  for (char** a = self->entrypoint_arguments; a && *a; ++a) hand_over.arguments.emplace_back(*a);
  if (const gchar* id = g_getenv("DESKTOP_STARTUP_ID")) hand_over.startupId = id;
  const auto folder = sorvani::runner::dataFolder();
  switch (InstanceLock::acquire(folder, hand_over)) {
    case InstanceLock::Outcome::handedOver: *exit_status = 0; return TRUE;
    case InstanceLock::Outcome::failed:
      g_printerr("Sorvani already runs on %s and did not take this start over; nothing was changed.\n", folder.c_str());
      my_application_tell_not_answering(sorvani::runner::savedLanguage(folder));
      *exit_status = 1;
      return TRUE;
    case InstanceLock::Outcome::holder:
      // Writes killed half-way leave whole copies of a store behind; nobody else writes here.
      sorvani::runner::removeStaleTemporaries(folder);
      if (self->hand_overs == nullptr) {
        self->hand_overs = InstanceLock::serve(folder, [self](sorvani::runner::HandOver h) {
                             my_application_take_hand_over(self, h);
                           }).release();
      }
      break;
    case InstanceLock::Outcome::unlocked: break;
  }
  // This process runs the app: its library loads while the display and D-Bus are set up.
  sorvani::runner::startAppLibraryLoad();

  // Making the font map starts fontconfig's set-up (some 10 ms of reading its configuration
  // and caches) on pango's own thread. Left to the first text the page measures, the main
  // thread would wait for it there; started now, it runs beside GTK's and the app's set-up.
  pango_cairo_font_map_get_default();

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_stop_hand_overs(MyApplication* self) {
  delete self->hand_overs;
  self->hand_overs = nullptr;
}

static void my_application_shutdown(GApplication* application) {
  // The window is gone: a later start waits for this process to end and then runs itself.
  my_application_stop_hand_overs(MY_APPLICATION(application));
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  my_application_stop_hand_overs(self);
  if (self->window != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(self->window), reinterpret_cast<gpointer*>(&self->window));
    self->window = nullptr;
  }
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
  g_set_prgname(SORVANI_APPLICATION_ID);
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", SORVANI_APPLICATION_ID, "flags",
                                     G_APPLICATION_NON_UNIQUE, nullptr));
}

const gchar* const* my_application_get_entrypoint_arguments(MyApplication* self) {
  g_return_val_if_fail(MY_IS_APPLICATION(self), nullptr);
  return self->entrypoint_arguments;
}
