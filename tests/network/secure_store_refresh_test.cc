// The token refresh through the real VXSecureStorage. The secure-storage channel is served
// by a small in-memory handler on a standalone engine::PluginBus (the plugin itself needs a
// keyring and is tested on its own).

#include <gtest/gtest.h>

#include <map>

#include "app/network/api_client.h"
#include "app/storage/process_stores.h"
#include "app/storage/session/session_wipe.h"
#include "app/storage/vx_secure_storage.h"
#include "sorvani/async/run.h"
#include "sorvani/engine/plugin_bus.h"
#include "support/app_session.h"
#include "support/loopback_server.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;

namespace {

// Requests go from api through storage and the channel handler to keys, so the tests read the
// stored tokens there and check the count of session ends.
class SecureStoreRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    messenger.setPluginCallHandler(VXSecureStorage::kChannel,
                                   [this](const engine::PluginCall& call, engine::PluginCallResponder responder) {
                                     const auto& args = call.arguments;
                                     if (call.method == "read") {
                                       // A missing key is answered with JSON null and not with an
                                       // empty string, so absent and empty values stay apart.
                                       auto it = keys.find(args.value("key", ""));
                                       responder.success(it == keys.end() ? json() : json(it->second));
                                     } else if (call.method == "write") {
                                       keys[args.value("key", "")] = args.value("value", "");
                                       responder.success();
                                     } else if (call.method == "delete") {
                                       keys.erase(args.value("key", ""));
                                       responder.success();
                                     } else {
                                       responder.notImplemented();
                                     }
                                   });
    // The access token is stored under two names, auth_token and user_token, and a refresh has to
    // replace both.
    keys = {{"auth_token", "old"}, {"refresh_token", "r1"}, {"user_token", "old"},
            {"user_id", "u1"},     {"user_data", "{}"},     {"device_id", "dev"}};
    api = std::make_unique<ApiClient>(server.baseUrl(), secureStorageTokenStore(&storage));
    // No local stores are wiped here; the session end is counted.
    session = std::make_unique<sorvani::testing::TestAppSession>(
        std::vector<container::Override>{sessionLocalWipeProvider.overrideWithValue(SessionLocalWipe{}),
                                         secureStorageProvider.overrideWithValue(&storage)});
    // A revoked session is left out of the count, so a failed refresh must end the session with
    // another reason to be counted.
    sessionSub = session->events().subscribe([this](const SessionEvent& e) {
      if (e.kind == SessionEventKind::ended && e.reason != SessionEndReason::revoked) ++loginNavigations;
    });
    // Only the token "new" is accepted, so the stored "old" gets a 401 and the call can succeed
    // only after a refresh and a second request.
    server.on("/api/data", [](Exchange& x) {
      if (x.header("Authorization") == "Bearer new") x.reply(200, {{"ok", true}});
      else x.reply(401, {{"statusCode", 401}, {"message", "INVALID_ACCESS_TOKEN"}});
    });
  }
  // session is declared first and would be destroyed last, after the storage it was given a
  // pointer to. Resetting it here ends it while storage and messenger still exist.
  void TearDown() override {
    sessionSub.cancel();
    session.reset();
  }
  std::unique_ptr<sorvani::testing::TestAppSession> session;
  async::Subscription sessionSub;

  // messenger comes before storage, which takes its address, so it is built first and destroyed
  // after it.
  engine::PluginBus messenger;
  VXSecureStorage storage{&messenger};
  std::map<std::string, std::string> keys;
  LoopbackServer server;
  std::unique_ptr<ApiClient> api;
  int loginNavigations = 0;
};

}  // namespace

TEST_F(SecureStoreRefresh, NewTokensAreStoredThroughTheChannel) {
  // The status is 200 only when the body is exactly the stored r1, so a success also shows that
  // the refresh token was read through the channel.
  server.on("/api/auth/refresh", [](Exchange& x) {
    x.reply(x.json() == json{{"refreshToken", "r1"}} ? 200 : 401, {{"accessToken", "new"}, {"refreshToken", "r2"}});
  });
  auto r = async::runUntilDone(api->client()->get("/api/data"), 20s);
  EXPECT_EQ(r.data["ok"], true);
  EXPECT_EQ(keys["auth_token"], "new");
  EXPECT_EQ(keys["user_token"], "new");
  EXPECT_EQ(keys["refresh_token"], "r2");
  EXPECT_EQ(loginNavigations, 0);
}

// The data call gets its 401, the refresh is refused too, and the get ends with HttpError. Access
// token, refresh token and user data go, and exactly one session end is counted.
TEST_F(SecureStoreRefresh, AFailedRefreshClearsTheStoredSession) {
  server.on("/api/auth/refresh", [](Exchange& x) { x.reply(401, {{"message", "INVALID_REFRESH_TOKEN"}}); });
  EXPECT_THROW(async::runUntilDone(api->client()->get("/api/data"), 20s), http::HttpError);
  EXPECT_EQ(keys.count("auth_token") + keys.count("refresh_token") + keys.count("user_data"), 0u);
  EXPECT_EQ(keys.at("device_id"), "dev");  // the device survives
  EXPECT_EQ(loginNavigations, 1);
}
