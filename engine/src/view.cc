#include "sorvani/engine/view.h"

#include <dlfcn.h>

#include <exception>
#include <memory>

#include "sorvani/engine/app_entry.h"

// When "first-frame" is emitted. GTK 3 paints nothing into an unmapped window, and the window
// stays hidden until this signal, so the frame can't be observed on screen. The view instead
// emits it once the app's first page is complete in the widget tree, so that the first frame
// the window shows is that page (never the bare background):
//   1. the view is realised (the runner realises it while the window is still hidden);
//   2. on the next turn of the main loop (after the runner has registered the plugins) the
//      app's entry point has been called and has put its page into the root container
//      (if it returned with the root empty, the first child added later counts);
//   3. an app whose first page needs more than its entry point (a route that waits on a
//      read) holds the first frame from its entry point and releases it once the page is in
//      place (sorvani_view_hold_first_frame / sorvani_view_release_first_frame);
//   4. the main loop has then gone idle at low priority, so everything the app queued
//      (idle callbacks, resizes, redraws at higher priorities) has run.
// Showing the window then lays the page out at the window's size and maps it, and GTK paints
// the finished page in its first frame.
// If the app library cannot be loaded or has no entry point, the error is logged and the
// signal is still emitted, so the learner gets a window they can close instead of an
// invisible process; the same holds for a hold that is not released within kHoldLimitMs.

namespace {
constexpr guint kHoldLimitMs = 5000;
}

using sorvani::engine::PluginBus;
using sorvani::engine::TextureRegistry;

struct _SorvaniView {
  GtkBin parent_instance;
  SorvaniProject* project;
  GdkRGBA background;
  std::shared_ptr<PluginBus>* messenger;
  std::shared_ptr<TextureRegistry>* textures;
  GHashTable* registrars;  // name -> SorvaniPluginRegistrar (owned)
  guint start_source;
  guint frame_source;
  guint hold_limit_source;
  guint holds;
  gulong add_handler;
  gboolean app_started;
  gboolean first_frame_emitted;
};

enum { SIGNAL_FIRST_FRAME, LAST_SIGNAL };
static guint view_signals[LAST_SIGNAL];

static void sorvani_view_plugin_registry_iface_init(SorvaniPluginRegistryInterface* iface);

G_DEFINE_TYPE_WITH_CODE(SorvaniView, sorvani_view, GTK_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(SORVANI_TYPE_PLUGIN_REGISTRY, sorvani_view_plugin_registry_iface_init))

static gboolean emit_first_frame_cb(gpointer data) {
  SorvaniView* self = SORVANI_VIEW(data);
  self->frame_source = 0;
  if (!self->first_frame_emitted) {
    self->first_frame_emitted = TRUE;
    g_signal_emit(self, view_signals[SIGNAL_FIRST_FRAME], 0);
  }
  return G_SOURCE_REMOVE;
}

static void schedule_first_frame(SorvaniView* self) {
  if (self->first_frame_emitted || self->frame_source != 0 || self->holds > 0) return;
  self->frame_source = g_idle_add_full(G_PRIORITY_LOW, emit_first_frame_cb, self, nullptr);
}

static gboolean hold_limit_cb(gpointer data) {
  SorvaniView* self = SORVANI_VIEW(data);
  self->hold_limit_source = 0;
  if (self->holds > 0 && !self->first_frame_emitted) {
    g_warning("The application held its first frame for more than %u ms; showing the window", kHoldLimitMs);
    self->holds = 0;
    schedule_first_frame(self);
  }
  return G_SOURCE_REMOVE;
}

static void first_child_added_cb(SorvaniView* self, GtkWidget*, gpointer) {
  g_clear_signal_handler(&self->add_handler, self);
  schedule_first_frame(self);
}

static void start_app(SorvaniView* self) {
  self->app_started = TRUE;
  const gchar* path = sorvani_project_get_app_library_path(self->project);
  // Lazy binding: the app calls a small part of the functions it links, and resolving all of
  // them on load (about 1,100 lookups through every library of the process) costs a start
  // about 2 ms. Its libraries are linked at build time, so a missing one still fails here.
  void* handle = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    g_warning("Cannot load the application library %s: %s", path, dlerror());
    schedule_first_frame(self);
    return;
  }
  auto entry = reinterpret_cast<SorvaniAppMainFunc>(dlsym(handle, SORVANI_APP_ENTRY_SYMBOL));
  if (entry == nullptr) {
    g_warning("The application library %s has no entry point %s", path, SORVANI_APP_ENTRY_SYMBOL);
    schedule_first_frame(self);
    return;
  }

  // The app's code stays loaded for the life of the process (it is never dlclose'd), and so
  // do the messenger and texture registry handed to it: its static objects may still use
  // them while the process exits.
  new std::shared_ptr<PluginBus>(*self->messenger);
  new std::shared_ptr<TextureRegistry>(*self->textures);

  const gchar* const* args = sorvani_project_get_entrypoint_arguments(self->project);
  int argc = static_cast<int>(g_strv_length(const_cast<gchar**>(args)));
  g_object_ref(self);
  bool failed = false;
  try {
    entry(argc, args, GTK_CONTAINER(self), self->messenger->get(), self->textures->get());
  } catch (const std::exception& e) {
    g_warning("The application's entry point failed: %s", e.what());
    failed = true;
  } catch (...) {
    g_warning("The application's entry point failed");
    failed = true;
  }
  if (failed) {
    self->holds = 0;  // a failed entry point releases nothing
    g_clear_handle_id(&self->hold_limit_source, g_source_remove);
    schedule_first_frame(self);
  } else if (gtk_bin_get_child(GTK_BIN(self)) != nullptr) {
    schedule_first_frame(self);
  } else {
    self->add_handler = g_signal_connect_after(self, "add", G_CALLBACK(first_child_added_cb), nullptr);
  }
  g_object_unref(self);
}

static gboolean start_app_cb(gpointer data) {
  SorvaniView* self = SORVANI_VIEW(data);
  self->start_source = 0;
  start_app(self);
  return G_SOURCE_REMOVE;
}

static void sorvani_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(sorvani_view_parent_class)->realize(widget);
  SorvaniView* self = SORVANI_VIEW(widget);
  // Not from inside realize: the runner registers the plugins right after realising.
  if (!self->app_started && self->start_source == 0) {
    self->start_source = g_idle_add_full(G_PRIORITY_DEFAULT, start_app_cb, self, nullptr);
  }
}

static gboolean sorvani_view_draw(GtkWidget* widget, cairo_t* cr) {
  SorvaniView* self = SORVANI_VIEW(widget);
  cairo_save(cr);
  gdk_cairo_set_source_rgba(cr, &self->background);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  cairo_fill(cr);
  cairo_restore(cr);
  return GTK_WIDGET_CLASS(sorvani_view_parent_class)->draw(widget, cr);
}

static void sorvani_view_dispose(GObject* object) {
  SorvaniView* self = SORVANI_VIEW(object);
  g_clear_handle_id(&self->start_source, g_source_remove);
  g_clear_handle_id(&self->frame_source, g_source_remove);
  g_clear_handle_id(&self->hold_limit_source, g_source_remove);
  g_clear_signal_handler(&self->add_handler, self);
  // Plugins go before the messenger they are registered with.
  if (self->registrars) g_hash_table_remove_all(self->registrars);
  g_clear_object(&self->project);
  G_OBJECT_CLASS(sorvani_view_parent_class)->dispose(object);
}

static void sorvani_view_finalize(GObject* object) {
  SorvaniView* self = SORVANI_VIEW(object);
  g_clear_pointer(&self->registrars, g_hash_table_unref);
  delete self->messenger;
  delete self->textures;
  G_OBJECT_CLASS(sorvani_view_parent_class)->finalize(object);
}

static void sorvani_view_class_init(SorvaniViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = sorvani_view_dispose;
  G_OBJECT_CLASS(klass)->finalize = sorvani_view_finalize;
  GTK_WIDGET_CLASS(klass)->realize = sorvani_view_realize;
  GTK_WIDGET_CLASS(klass)->draw = sorvani_view_draw;

  view_signals[SIGNAL_FIRST_FRAME] =
      g_signal_new("first-frame", SORVANI_TYPE_VIEW, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
}

static void sorvani_view_init(SorvaniView* self) {
  self->background = GdkRGBA{0.0, 0.0, 0.0, 1.0};
  self->messenger = new std::shared_ptr<PluginBus>(std::make_shared<PluginBus>());
  self->textures = new std::shared_ptr<TextureRegistry>(std::make_shared<TextureRegistry>());
  self->registrars = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_object_unref);
  // Never focusable itself: a focusable container keeps Tab and Return from its children.
  gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
  gtk_widget_set_name(GTK_WIDGET(self), "sorvani-view");
}

static SorvaniPluginRegistrar* sorvani_view_get_registrar_for_plugin(SorvaniPluginRegistry* registry,
                                                                     const gchar* name) {
  SorvaniView* self = SORVANI_VIEW(registry);
  auto* registrar = static_cast<SorvaniPluginRegistrar*>(g_hash_table_lookup(self->registrars, name));
  if (registrar == nullptr) {
    registrar = sorvani_plugin_registrar_new(name, *self->messenger, *self->textures, self);
    g_hash_table_insert(self->registrars, g_strdup(name), registrar);
  }
  return SORVANI_PLUGIN_REGISTRAR(g_object_ref(registrar));
}

static void sorvani_view_plugin_registry_iface_init(SorvaniPluginRegistryInterface* iface) {
  iface->get_registrar_for_plugin = sorvani_view_get_registrar_for_plugin;
}

SorvaniView* sorvani_view_new(SorvaniProject* project) {
  g_return_val_if_fail(SORVANI_IS_PROJECT(project), nullptr);
  auto* self = SORVANI_VIEW(g_object_new(SORVANI_TYPE_VIEW, nullptr));
  self->project = SORVANI_PROJECT(g_object_ref(project));
  return self;
}

void sorvani_view_set_background_color(SorvaniView* self, const GdkRGBA* color) {
  g_return_if_fail(SORVANI_IS_VIEW(self));
  g_return_if_fail(color != nullptr);
  self->background = *color;
  gtk_widget_queue_draw(GTK_WIDGET(self));
}

void sorvani_view_get_background_color(SorvaniView* self, GdkRGBA* color) {
  g_return_if_fail(SORVANI_IS_VIEW(self));
  *color = self->background;
}

SorvaniProject* sorvani_view_get_project(SorvaniView* self) {
  g_return_val_if_fail(SORVANI_IS_VIEW(self), nullptr);
  return self->project;
}

void sorvani_view_hold_first_frame(SorvaniView* self) {
  g_return_if_fail(SORVANI_IS_VIEW(self));
  if (self->first_frame_emitted) return;
  ++self->holds;
  if (self->hold_limit_source == 0) {
    self->hold_limit_source = g_timeout_add(kHoldLimitMs, hold_limit_cb, self);
  }
}

void sorvani_view_release_first_frame(SorvaniView* self) {
  g_return_if_fail(SORVANI_IS_VIEW(self));
  if (self->holds == 0) return;
  if (--self->holds > 0) return;
  g_clear_handle_id(&self->hold_limit_source, g_source_remove);
  // Before the app was started nothing is scheduled yet: start_app does it.
  if (!self->app_started) return;
  if (gtk_bin_get_child(GTK_BIN(self)) != nullptr) schedule_first_frame(self);
}

gboolean sorvani_view_get_first_frame_emitted(SorvaniView* self) {
  g_return_val_if_fail(SORVANI_IS_VIEW(self), FALSE);
  return self->first_frame_emitted;
}

PluginBus* sorvani_view_get_messenger(SorvaniView* self) {
  g_return_val_if_fail(SORVANI_IS_VIEW(self), nullptr);
  return self->messenger->get();
}

TextureRegistry* sorvani_view_get_texture_registry(SorvaniView* self) {
  g_return_val_if_fail(SORVANI_IS_VIEW(self), nullptr);
  return self->textures->get();
}
