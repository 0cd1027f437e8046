/*
 * Picks links out of command lines and the application's "open" signal and hands them to the app
 * over a method channel and an event channel. Registering reads the start-up arguments once,
 * through the registrar's view and project. Later links go through one path that updates the
 * latest link and then either sends an event or queues the link until a listener appears. The
 * registrar holds the plugin object, which keeps its handlers installed until it is deleted.
 */
#include "sorvani/plugins/app_links.h"

#include <gio/gio.h>

#include <deque>
#include <optional>
#include <string>

#include "sorvani/engine/plugin_bus.h"
#include "sorvani/engine/project.h"
#include "sorvani/engine/view.h"

namespace {

using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallResponder;
using sorvani::engine::PluginEventSink;

constexpr char kChannel[] = "sorvani/app_links";
constexpr char kEvents[] = "sorvani/app_links/events";

bool isLink(const char* arg) {
  g_autofree gchar* scheme = g_uri_parse_scheme(arg);
  return scheme != nullptr && g_uri_is_valid(arg, G_URI_FLAGS_NONE, nullptr);
}

class Plugin {
 public:
  Plugin(PluginBus* messenger, const gchar* const* arguments) : messenger_(messenger) {
    initial_ = firstLink(arguments);
    latest_ = initial_;
    messenger_->setPluginCallHandler(kChannel, [this](const PluginCall& call, PluginCallResponder r) {
      if (call.method == "getInitialLink") return r.success(initial_ ? Json(*initial_) : Json(nullptr));
      if (call.method == "getLatestLink") return r.success(latest_ ? Json(*latest_) : Json(nullptr));
      r.notImplemented();
    });
    sorvani::engine::PluginEventHandler handler;
    // The queue is emptied as soon as a listener attaches, oldest link first, so events keep their
    // order of arrival.
    handler.onListen = [this](const Json&, PluginEventSink sink) {
      sink_ = std::move(sink);
      for (auto& link : pending_) sink_.success(Json(std::move(link)));
      pending_.clear();
    };
    handler.onCancel = [this](const Json&) { sink_ = PluginEventSink(); };
    messenger_->setPluginEventHandler(kEvents, std::move(handler));

    // Later links come as "open" requests of the application (only delivered when the
    // application handles opening) or from the runner (openArguments).
    if (GApplication* app = g_application_get_default()) {
      app_ = G_APPLICATION(g_object_ref(app));
      openHandler_ = g_signal_connect(app_, "open", G_CALLBACK(&Plugin::onOpen), this);
    }
  }

  ~Plugin() {
    // The signal carries a raw pointer to this object, so it must be disconnected before the
    // object goes; the reference taken earlier keeps app_ valid for that.
    if (app_) {
      g_signal_handler_disconnect(app_, openHandler_);
      g_object_unref(app_);
    }
    messenger_->setPluginCallHandler(kChannel, nullptr);
    messenger_->setPluginEventHandler(kEvents, {});
  }

  void openArguments(const gchar* const* arguments) {
    if (auto link = firstLink(arguments)) arrived(*link);
  }

  static std::optional<std::string> firstLink(const gchar* const* arguments) {
    // A null array is accepted and counts as having no link.
    for (auto p = arguments; p && *p; ++p)
      if (isLink(*p)) return std::string(*p);
    return std::nullopt;
  }

 private:
  static void onOpen(GApplication*, GFile** files, gint n, const gchar*, gpointer data) {
    auto* self = static_cast<Plugin*>(data);
    for (gint i = 0; i < n; ++i) {
      g_autofree gchar* uri = g_file_get_uri(files[i]);
      if (uri) self->arrived(uri);
    }
  }

  void arrived(std::string link) {
    // Set before the link is moved away below, and whether or not anyone listens.
    latest_ = link;
    if (sink_) {
      sink_.success(Json(std::move(link)));
      return;
    }
    // Nobody listens yet (the app is still starting): the newest few wait.
    pending_.push_back(std::move(link));
    // With five links A to E before the first listener, A is dropped and B to E wait.
    if (pending_.size() > kMaxPending) pending_.pop_front();
  }

  static constexpr std::size_t kMaxPending = 4;

  PluginBus* messenger_;
  std::optional<std::string> initial_;
  std::optional<std::string> latest_;
  PluginEventSink sink_;
  std::deque<std::string> pending_;
  GApplication* app_ = nullptr;
  gulong openHandler_ = 0;
};

}  // namespace

void app_links_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  // Stays null when there is no view or project; the plugin then starts without an initial link.
  const gchar* const* arguments = nullptr;
  if (SorvaniView* view = sorvani_plugin_registrar_get_view(registrar)) {
    if (SorvaniProject* project = sorvani_view_get_project(view)) {
      arguments = sorvani_project_get_entrypoint_arguments(project);
    }
  }
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar), arguments);
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}

void app_links_plugin_open_arguments(SorvaniPluginRegistrar* registrar, const gchar* const* arguments) {
  if (registrar == nullptr) return;
  if (auto* plugin = static_cast<Plugin*>(sorvani_plugin_registrar_get_plugin_data(registrar)))
    plugin->openArguments(arguments);
}
