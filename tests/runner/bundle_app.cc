// The app of the runner's test bundle. It writes what reached it, and the window's state
// at entry and at "first-frame", and the links that arrive while it runs, as JSON to
// $SORVANI_TEST_REPORT. With
// SORVANI_TEST_CLOSE=1 it then closes the window; otherwise SIGTERM closes it. With
// SORVANI_TEST_BUSY_START=<seconds> it holds its main loop that long after entry, as a start on
// a slow machine does before its window is up.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "sorvani/engine/engine.h"

namespace {

nlohmann::json report;

nlohmann::json windowState(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  nlohmann::json j;
  j["visible"] = static_cast<bool>(gtk_widget_get_visible(top));
  j["mapped"] = static_cast<bool>(gtk_widget_get_mapped(top));
  if (GTK_IS_WINDOW(top)) {
    const char* title = gtk_window_get_title(GTK_WINDOW(top));
    j["title"] = title ? nlohmann::json(title) : nlohmann::json(nullptr);
    GtkWidget* bar = gtk_window_get_titlebar(GTK_WINDOW(top));
    j["headerBarTitle"] = bar && GTK_IS_HEADER_BAR(bar) && gtk_header_bar_get_title(GTK_HEADER_BAR(bar))
                              ? nlohmann::json(gtk_header_bar_get_title(GTK_HEADER_BAR(bar)))
                              : nlohmann::json(nullptr);
    int w = 0, h = 0;
    gtk_window_get_default_size(GTK_WINDOW(top), &w, &h);
    j["defaultWidth"] = w;
    j["defaultHeight"] = h;
  }
  return j;
}

void writeReport() {
  const char* path = g_getenv("SORVANI_TEST_REPORT");
  if (!path) return;
  std::string text = report.dump();
  g_file_set_contents(path, text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

gboolean closeWindow(gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(data));
  return G_SOURCE_REMOVE;
}

void onFirstFrame(GtkWidget* view, gpointer) {
  report["firstFrame"] = windowState(view);
  writeReport();
  GtkWidget* top = gtk_widget_get_toplevel(view);
  if (g_strcmp0(g_getenv("SORVANI_TEST_CLOSE"), "1") == 0) {
    g_idle_add(closeWindow, top);
  } else {
    g_unix_signal_add(SIGTERM, closeWindow, top);
  }
}

}  // namespace

extern "C" void sorvani_app_main(int argc, const char* const* argv, GtkContainer* root,
                                 sorvani::engine::PluginBus* messenger, sorvani::engine::TextureRegistry*) {
  report["pid"] = static_cast<int>(getpid());
  report["args"] = nlohmann::json::array();
  for (int i = 0; i < argc; ++i) report["args"].push_back(argv[i]);
  report["atEntry"] = windowState(GTK_WIDGET(root));
  report["rootIsView"] = static_cast<bool>(SORVANI_IS_VIEW(root));
  report["audioPlayerServed"] = messenger->hasMethodHandler("sorvani/audio_player");
  writeReport();
  if (const char* busy = g_getenv("SORVANI_TEST_BUSY_START"))
    g_usleep(static_cast<gulong>(atoi(busy)) * G_USEC_PER_SEC);
  // Links that reach the running app (later starts hand theirs over).
  report["links"] = nlohmann::json::array();
  messenger->listen("sorvani/app_links/events", nullptr, [](const sorvani::engine::ChannelEvent& e) {
    if (e.kind != sorvani::engine::ChannelEvent::Kind::Event) return;
    report["links"].push_back(e.value);
    writeReport();
  });
  GtkWidget* page = gtk_label_new("test page");
  gtk_widget_show(page);
  gtk_container_add(root, page);
  // Connected after the runner's handler, so this sees the window as the runner left it.
  g_signal_connect(root, "first-frame", G_CALLBACK(onFirstFrame), nullptr);
}
