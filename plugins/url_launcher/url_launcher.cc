/*
 * Answers the url_launcher method channel by checking an address against a short list of schemes
 * and handing it to the desktop through GIO. Both methods go through allowedScheme first;
 * canLaunch then replies at once, while launch replies from onLaunched when the asynchronous start
 * has finished. The responder travels through that wait in a heap-allocated Launch, so the
 * callback needs nothing from Plugin.
 */
#include "sorvani/plugins/url_launcher.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

#include "sorvani/engine/plugin_bus.h"

namespace {

using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallResponder;

constexpr char kChannel[] = "sorvani/url_launcher";

// The scheme when the address is valid and allowed, else empty.
std::string allowedScheme(const std::string& url) {
  if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return {};
  g_autofree gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return {};
  std::string s = scheme;
  if (s == "http" || s == "https" || s == "mailto") return s;
  return {};
}

struct Launch {
  explicit Launch(PluginCallResponder r) : responder(std::move(r)) {}
  PluginCallResponder responder;
};

class Plugin {
 public:
  explicit Plugin(PluginBus* messenger) : messenger_(messenger), cancellable_(g_cancellable_new()) {
    messenger_->setPluginCallHandler(
        kChannel, [this](const PluginCall& call, PluginCallResponder r) { handle(call, std::move(r)); });
  }
  ~Plugin() {
    messenger_->setPluginCallHandler(kChannel, nullptr);
    // Launches still pending end with a cancellation error in onLaunched, which reads only its
    // Launch and so may run after this object is gone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }

 private:
  void handle(const PluginCall& call, PluginCallResponder r) {
    if (call.method != "canLaunch" && call.method != "launch") return r.notImplemented();
    const Json& args = call.arguments;
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
      return r.error("invalid_argument", "url must be a string");
    }
    std::string url = args["url"];
    std::string scheme = allowedScheme(url);
    if (call.method == "canLaunch") {
      // A bad address is a plain false here, whereas launch reports it as invalid_argument.
      if (scheme.empty()) return r.success(false);
      g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
      return r.success(handler != nullptr);
    }
    if (scheme.empty()) return r.error("invalid_argument", "not an http, https or mailto address");
    // Stays null without a default display; the launch then goes ahead without display
    // information.
    GAppLaunchContext* context = nullptr;
    if (GdkDisplay* display = gdk_display_get_default()) {
      context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    }
    g_app_info_launch_default_for_uri_async(url.c_str(), context, cancellable_, &Plugin::onLaunched,
                                            new Launch(std::move(r)));
    if (context) g_object_unref(context);
  }

  static void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
    // Takes back the Launch released in handle, so it is freed on both the error and the success
    // path.
    std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
      launch->responder.error("launch_failed", error ? error->message : "could not open the address");
      g_clear_error(&error);
      return;
    }
    launch->responder.success(true);
  }

  PluginBus* messenger_;
  GCancellable* cancellable_;
};

}  // namespace

void url_launcher_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar));
  // The registrar's destroy callback deletes the plugin, which unregisters the channel handler.
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}
