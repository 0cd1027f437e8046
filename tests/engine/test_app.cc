// A stand-in app. It records what the engine handed it on the root widget and chooses
// its behaviour from argv[0]: "page" adds a page at once, "deferred" adds it 30 ms later,
// "held" adds it at once but holds the first frame for 60 ms, "held-forever" never releases
// its hold, "throw" throws (after holding), "nothing" adds nothing.
#include <gtk/gtk.h>

#include <stdexcept>
#include <string>

#include "sorvani/engine/app_entry.h"
#include "sorvani/engine/view.h"

extern "C" void sorvani_app_main(int argc, const char* const* argv, GtkContainer* root,
                                 sorvani::engine::PluginBus* messenger, sorvani::engine::TextureRegistry* textures) {
  std::string joined;
  for (int i = 0; i < argc; ++i) joined += std::string(i ? "|" : "") + argv[i];
  g_object_set_data_full(G_OBJECT(root), "test-args", g_strdup(joined.c_str()), g_free);
  g_object_set_data(G_OBJECT(root), "test-argc", GINT_TO_POINTER(argc));
  g_object_set_data(G_OBJECT(root), "test-messenger", messenger);
  g_object_set_data(G_OBJECT(root), "test-textures", textures);
  g_object_set_data(G_OBJECT(root), "test-first-frame-at-entry",
                    GINT_TO_POINTER(g_object_get_data(G_OBJECT(root), "first-frame-seen") != nullptr));

  std::string mode = argc > 0 ? argv[0] : "page";
  auto* view = SORVANI_VIEW(root);
  if (mode == "throw") {
    sorvani_view_hold_first_frame(view);
    throw std::runtime_error("app start failed");
  }
  if (mode == "held" || mode == "held-forever") sorvani_view_hold_first_frame(view);
  if (mode == "held") {
    g_timeout_add(
        60,
        [](gpointer data) -> gboolean {
          g_object_set_data(G_OBJECT(data), "test-released", GINT_TO_POINTER(1));
          sorvani_view_release_first_frame(SORVANI_VIEW(data));
          return G_SOURCE_REMOVE;
        },
        view);
  }
  if (mode == "nothing") return;
  GtkWidget* page = gtk_label_new("page");
  gtk_widget_show(page);
  if (mode == "deferred") {
    g_object_ref_sink(page);
    g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
          auto* pair = static_cast<GtkWidget**>(data);
          g_object_set_data(G_OBJECT(pair[0]), "test-page-added", GINT_TO_POINTER(1));
          gtk_container_add(GTK_CONTAINER(pair[0]), pair[1]);
          g_object_unref(pair[1]);
          delete[] pair;
          return G_SOURCE_REMOVE;
        },
        new GtkWidget* [2] { GTK_WIDGET(root), page });
    return;
  }
  gtk_container_add(root, page);
}
