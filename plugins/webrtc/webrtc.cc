#include "sorvani/plugins/webrtc.h"

#include "sorvani/engine/messenger.h"

namespace {

constexpr char kChannel[] = "sorvani/webrtc";

class Plugin {
 public:
  explicit Plugin(sorvani::engine::Messenger* messenger) : messenger_(messenger) {
    messenger_->setMethodCallHandler(
        kChannel, [](const sorvani::engine::MethodCall& call, sorvani::engine::MethodResponder r) {
          r.error("unavailable", "WebRTC is not available on this desktop build (" + call.method + ")");
        });
  }
  ~Plugin() { messenger_->setMethodCallHandler(kChannel, nullptr); }

 private:
  sorvani::engine::Messenger* messenger_;
};

}  // namespace

void webrtc_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar));
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin,
                                           [](gpointer p) { delete static_cast<Plugin*>(p); });
}
