/*
 * Builds a signed-in peer in one blocking constructor: plugins register on the bus, a login fills
 * the token store, and the room services are then wired to both. The order matters, since the
 * services borrow raw pointers to members made before them. Teardown runs the other way.
 */
#include "e2e/headless_peer.h"

#include <random>

#include "sorvani/async/run.h"
#include "sorvani/plugins/secure_storage.h"
#include "sorvani/plugins/webrtc.h"

namespace sorvani::testing {

namespace fs = std::filesystem;
using nlohmann::json;

HeadlessPeer::HeadlessPeer(const std::string& baseUrl, const std::string& email, const std::string& password) {
  reg = sorvani_plugin_registrar_new("WebrtcPlugin", bus, nullptr, nullptr);
  webrtc_plugin_register_with_registrar(reg);
  secureReg = sorvani_plugin_registrar_new("SecureStoragePlugin", bus, nullptr, nullptr);
  secure_storage_plugin_register_with_registrar(secureReg);
  secure = std::make_unique<app::VXSecureStorage>(bus.get());
  // The random suffix keeps peers that run at the same time from sharing a preferences file.
  dir = fs::temp_directory_path() / ("rooms-peer-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
  api = std::make_unique<app::ApiClient>(baseUrl, tokens);
  http::Options o;
  o.extras[app::ApiInterceptor::kSkipAuthHeader] = true;
  o.extras[app::ApiInterceptor::kSkipTokenRefreshRetry] = true;
  auto login = async::runUntilDone(api->client()->post(
      "/api/auth/login", json{{"email", email}, {"password", password}, {"deviceId", "peer-" + email}}, o));
  tokens->access = login.data["accessToken"].get<std::string>();
  tokens->refresh = login.data["refreshToken"].get<std::string>();
  app::peer::SpeakingPeerServicesConfig c;
  c.apiBaseUrl = baseUrl;
  c.http = api->client();
  // The callback shares ownership of the token store and reads it on each call, so a replaced
  // access token is picked up.
  auto t = tokens;
  c.token = [t]() -> async::Task<std::optional<std::string>> { co_return t->access; };
  c.prefs = prefs.get();
  c.bus = bus.get();
  c.secure = secure.get();
  s = std::make_unique<app::peer::SpeakingPeerServices>(c);
}

HeadlessPeer::~HeadlessPeer() {
  // The services go first, while the bus, storage and preferences they point to still exist.
  s.reset();
  async::drainPending();
  g_object_unref(reg);
  g_object_unref(secureReg);
  async::drainPending();
  fs::remove_all(dir);
}

long long HeadlessPeer::framesIn() {
  auto st = async::runUntilDone(s->webrtc->stats());
  // Gives 0 while the stats carry no such entry.
  return st.value("videoFramesReceived", 0LL);
}

}  // namespace sorvani::testing
