// The app's HTTP client against tools/dev-backend: the account endpoints, token expiry,
// refresh and revocation, and the fault switches.

#include <gtest/gtest.h>

#include "app/network/api_client.h"
#include "app/network/network_error_l10n.h"
#include "memory_token_store.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"
#include "support/dev_backend.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;
using sorvani::testing::MemoryTokenStore;

namespace {

// The account signIn() uses by default. The tests rely on it existing, verified and with this
// password, after each backend->reset().
constexpr const char* kDemoEmail = "demo@sorvani.test";
constexpr const char* kDemoPassword = "Demo1234!";

// For calls made without a session, where a 401 means refused input and not an old token. The
// first flag keeps the bearer header off, the second stops the renew-and-repeat step, so the
// refusal reaches the caller as it came.
http::Options unauthenticated() {
  http::Options o;
  o.extras[ApiInterceptor::kSkipAuthHeader] = true;
  o.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
  return o;
}

// One backend serves the whole suite and is reset for each test, while the store, client and
// session are new each time. A test signs in, which fills the store the client was built with,
// then sends calls through the client and checks three things: the reply or the thrown error, what
// the store holds, and how often the session was wiped or ended. What the server saw is read back
// through backend->requests().
class DevBackendApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  void SetUp() override {
    backend->reset();
    store = std::make_shared<MemoryTokenStore>();
    api = std::make_unique<ApiClient>(backend->baseUrl(), store);
    // The session end reaches the app's container: count its wipes and its ends.
    session = std::make_unique<sorvani::testing::TestAppSession>(std::vector<container::Override>{
        sessionLocalWipeProvider.overrideWithValue([this](SessionWipeScope) -> async::Task<void> {
          // Only counts the request, whatever its scope, and deletes nothing. Clearing the tokens
          // is the other override's work, and that one does act on the store.
          ++wipes;
          co_return;
        }),
        sessionCredentialsClearProvider.overrideWithValue(
            SessionCredentialsClear([this] { return store->clearUserData(); }))});
    // Only the final event counts. Revocation is kept apart from the other reasons because the
    // learner gets a different notice for it.
    sessionSub = session->events().subscribe([this](const SessionEvent& e) {
      if (e.kind != SessionEventKind::ended) return;
      if (e.reason == SessionEndReason::revoked) ++revokedNavigations;
      else ++loginNavigations;
    });
  }
  // The subscription goes first, since its callback writes to this fixture and listens to the
  // session destroyed on the next line.
  void TearDown() override {
    sessionSub.cancel();
    session.reset();
  }
  std::unique_ptr<sorvani::testing::TestAppSession> session;
  async::Subscription sessionSub;

  // Runs the call to its end, for at most 20 seconds, and returns just the body. An HttpError is
  // not caught here, so an unexpected refusal fails the test.
  json post(const std::string& path, json body, http::Options o = {}) {
    return async::runUntilDone(api->client()->post(path, std::move(body), std::move(o)), 20s).data;
  }
  json patch(const std::string& path, json body) {
    return async::runUntilDone(api->client()->patch(path, std::move(body)), 20s).data;
  }
  json get(const std::string& path, http::Options o = {}) {
    return async::runUntilDone(api->client()->get(path, std::move(o)), 20s).data;
  }
  // Takes the unstarted call itself, so it serves any verb and any options. Only HttpError is
  // caught; another exception type goes on to the test.
  http::HttpError failing(async::Task<http::Response> t) {
    try {
      async::runUntilDone(std::move(t), 20s);
    } catch (const http::HttpError& e) {
      return e;
    }
    ADD_FAILURE() << "the call succeeded";
    // ADD_FAILURE records the failure but does not leave the function, so the caller still needs
    // an error object for its own checks.
    return http::HttpError(http::ErrorKind::unknown, http::Request{});
  }
  // Empty both when the error is not an AuthException and when it has no key, so a comparison with
  // an expected key fails in either case.
  static std::optional<std::string> keyOf(const http::HttpError& e) {
    auto a = e.errorAs<AuthException>();
    return a ? a->messageKey() : std::nullopt;
  }
  // Signs in as the demo learner and keeps the tokens as the app would.
  json signIn(const std::string& email = kDemoEmail, const std::string& password = kDemoPassword) {
    json payload =
        post("/api/auth/login", {{"email", email}, {"password", password}, {"deviceId", "dev-1"}}, unauthenticated());
    // Written straight into the store, so the next call made without the skip flags carries this
    // session's token.
    store->access = payload["accessToken"].get<std::string>();
    store->refresh = payload["refreshToken"].get<std::string>();
    return payload;
  }

  static DevBackend* backend;
  std::shared_ptr<MemoryTokenStore> store;
  std::unique_ptr<ApiClient> api;
  // gtest builds a new fixture object for each test, so the counters start at zero without a reset
  // in SetUp. Within one test they add up.
  int wipes = 0;
  int loginNavigations = 0;
  int revokedNavigations = 0;
};

DevBackend* DevBackendApi::backend = nullptr;

}  // namespace

TEST_F(DevBackendApi, SignInAndTheAuthenticatedCalls) {
  EXPECT_EQ(backend->request("GET", "/health").status, 200);
  json payload = signIn();
  EXPECT_EQ(payload["student"]["email"], kDemoEmail);
  EXPECT_EQ(payload["student"]["emailVerified"], true);
  EXPECT_EQ(get("/__dev/whoami")["email"], kDemoEmail);

  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/login", json{{"email", kDemoEmail}, {"password", "nope"}},
                                              unauthenticated()))),
            "authInvalidCredentials");

  // The blanks around the first name must be gone in the reply, which also brings an access token.
  json profile = patch("/api/auth/profile", {{"firstName", " Mia "}, {"lastName", "Muster"}});
  EXPECT_EQ(profile["student"]["firstName"], "Mia");
  EXPECT_FALSE(profile["accessToken"].get<std::string>().empty());
  EXPECT_EQ(keyOf(failing(api->client()->patch("/api/auth/profile", json::object()))), "settingsProfileSaveFailed");

  // A wrong current password is a 401 that must not look like an expired token.
  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/change-password",
                                              json{{"currentPassword", "x"}, {"newPassword", "Neu12345!"}}))),
            "settingsInvalidCurrentPassword");
  // The wrong password above was answered without a renewal attempt: the client told this 401 from
  // an expired token by its content.
  EXPECT_TRUE(backend->requests("/api/auth/refresh").empty());
  // The current password is right here, so only the equality of old and new can cause the refusal.
  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/change-password", json{{"currentPassword", kDemoPassword},
                                                                                {"newPassword", kDemoPassword}}))),
            "authSamePassword");
  json changed = post("/api/auth/change-password", {{"currentPassword", kDemoPassword}, {"newPassword", "Neu12345!"}});
  EXPECT_EQ(changed["student"]["email"], kDemoEmail);
  // The reply brings a new token pair, kept as the app would. The sign-in below then proves the
  // new password and replaces the pair again.
  store->access = changed["accessToken"].get<std::string>();
  store->refresh = changed["refreshToken"].get<std::string>();
  signIn(kDemoEmail, "Neu12345!");

  // Logs out the latest sign-in. The store still holds that refresh token afterwards, so the next
  // step can present it again, directly to the backend, and read the raw refusal.
  post("/api/auth/logout", {{"refreshToken", *store->refresh}}, unauthenticated());
  EXPECT_EQ(backend->request("POST", "/api/auth/refresh", {{"refreshToken", *store->refresh}}).body["message"],
            "INVALID_SESSION");
  // No counter can be negative, so a sum of zero means that each is zero: neither the refusals nor
  // the plain logout call ended the app's session.
  EXPECT_EQ(wipes + loginNavigations + revokedNavigations, 0);
}

// The steps build on one another: each refused attempt must leave the account as it was, because
// the valid attempt follows with the same address. "kurz" has four characters, below the minimum
// of eight, and must not reserve the address.
TEST_F(DevBackendApi, RegistrationVerificationAndPasswordReset) {
  const std::string email = "neu@sorvani.test";
  EXPECT_EQ(keyOf(failing(api->client()->post(
                "/api/auth/register",
                json{{"firstName", "N"}, {"lastName", "U"}, {"email", email}, {"password", "kurz"}, {"level", "B1"}},
                unauthenticated()))),
            "validationPasswordMinEight");
  post("/api/auth/register",
       {{"firstName", "N"}, {"lastName", "U"}, {"email", email}, {"password", "Sicher123!"}, {"level", "B1"}},
       unauthenticated());
  // The password is correct, so the missing verification is the only reason left for the refusal.
  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/login", json{{"email", email}, {"password", "Sicher123!"}},
                                              unauthenticated()))),
            "authEmailNotVerified");
  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/verify-email", json{{"token", "forged"}, {"deviceId", "d"}},
                                              unauthenticated()))),
            "authInvalidToken");
  // The test has no mailbox, so it asks the backend's own route for the token.
  const std::string verification = backend->get("/__dev/auth/tokens?email=" + email)["verificationToken"];
  json verified = post("/api/auth/verify-email", {{"token", verification}, {"deviceId", "d"}}, unauthenticated());
  EXPECT_EQ(verified["student"]["emailVerified"], true);
  EXPECT_FALSE(verified["accessToken"].get<std::string>().empty());

  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/forgot-password", json{{"email", "nobody@sorvani.test"}},
                                              unauthenticated()))),
            "authIdentifierNotFound");
  post("/api/auth/forgot-password", {{"email", email}}, unauthenticated());
  // The second request comes while the first is still open. The token read below must work in
  // spite of this refusal and of the forged attempt.
  EXPECT_EQ(keyOf(failing(api->client()->post("/api/auth/forgot-password", json{{"email", email}}, unauthenticated()))),
            "authResetAlreadyRequested");
  EXPECT_EQ(keyOf(failing(api->client()->post(
                "/api/auth/reset-password", json{{"token", "forged"}, {"newPassword", "Anders123!"}, {"deviceId", "d"}},
                unauthenticated()))),
            "authInvalidResetToken");
  const std::string reset = backend->get("/__dev/auth/tokens?email=" + email)["resetToken"];
  json afterReset = post("/api/auth/reset-password",
                         {{"token", reset}, {"newPassword", "Anders123!"}, {"deviceId", "d"}}, unauthenticated());
  EXPECT_EQ(afterReset["student"]["email"], email);
  signIn(email, "Anders123!");
  // None of the public calls carried a bearer token.
  for (const auto& r : backend->requests()) {
    // rfind with position 0 tests for a prefix, so requests to the /__dev/ routes are left out.
    if (r["path"].get<std::string>().rfind("/api/auth/", 0) == 0) {
      EXPECT_FALSE(r["headers"].contains("authorization")) << r.dump();
    }
  }
}

TEST_F(DevBackendApi, ExpiredTokensAreRefreshedOnce) {
  signIn();
  // A copy, because the renewal overwrites the stored token.
  const std::string firstRefresh = *store->refresh;
  backend->post("/__dev/tokens/expire", json::object());
  EXPECT_EQ(get("/__dev/whoami")["email"], kDemoEmail);
  auto refreshes = backend->requests("/api/auth/refresh");
  // ASSERT stops the test here, as the next lines index the first element.
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0]["body"]["refreshToken"], firstRefresh);
  EXPECT_FALSE(refreshes[0]["headers"].contains("authorization"));
  EXPECT_NE(store->refresh, firstRefresh);
  // Two arrivals for one get(): the one refused for its expired token and the repeat with the new
  // one.
  EXPECT_EQ(backend->requests("/__dev/whoami").size(), 2u);
  EXPECT_EQ(wipes + loginNavigations + revokedNavigations, 0);
}

// Unlike expiry, revocation must not lead to a renewal attempt. The session ends once, with one
// wipe, and the credentials override empties the store.
TEST_F(DevBackendApi, ARevokedSessionEndsWithTheRevokedNotice) {
  signIn();
  backend->post("/__dev/sessions/revoke", json::object());
  http::HttpError e = failing(api->client()->get("/__dev/whoami"));
  EXPECT_EQ(keyOf(e), "authSessionRevoked");
  EXPECT_EQ(revokedNavigations, 1);
  EXPECT_EQ(loginNavigations, 0);
  EXPECT_EQ(wipes, 1);
  EXPECT_FALSE(store->access);
  EXPECT_TRUE(backend->requests("/api/auth/refresh").empty());
}

TEST_F(DevBackendApi, FaultSwitches) {
  signIn();
  const std::string path = "/__dev/whoami";
  // The rule is used up by one request. A client that repeated the call after a 503 would
  // therefore succeed, and failing() would report it.
  backend->fault({{"path", path}, {"status", 503}, {"times", 1}});
  http::HttpError down = failing(api->client()->get(path));
  EXPECT_EQ(down.kind, http::ErrorKind::badResponse);
  EXPECT_TRUE(down.errorIs<ServerException>());

  // A 401 with a chosen code once: refreshed and repeated.
  backend->fault({{"path", path}, {"status", 401}, {"code", "INVALID_ACCESS_TOKEN"}, {"times", 1}});
  EXPECT_EQ(get(path)["email"], kDemoEmail);
  EXPECT_EQ(backend->requests("/api/auth/refresh").size(), 1u);

  backend->fault({{"path", "/api/progress/me"}, {"html", true}, {"times", 1}});
  http::HttpError html = failing(api->client()->get("/api/progress/me"));
  // The guard's error has its own message and no typed inner error, unlike the 503 above.
  EXPECT_EQ(html.message, ApiInterceptor::kHtmlGuardMessage);
  EXPECT_FALSE(html.error);

  // (A GET on a reused connection that closes is retried once by the transport, so the
  // switch stays on until it is cleared.)
  backend->fault({{"path", path}, {"drop", true}});
  http::HttpError dropped = failing(api->client()->get(path));
  EXPECT_EQ(dropped.kind, http::ErrorKind::connectionError);
  EXPECT_TRUE(isNoInternetError(dropped));
  // The drop rule has no "times", so it would also hit the next call to the same path if it
  // stayed.
  backend->del("/__dev/faults");

  // The answer takes 2000 ms and the client waits 200 ms, so the limit is reached with a wide
  // margin.
  backend->fault({{"path", path}, {"delayMs", 2000}, {"times", 1}});
  http::Options quick;
  quick.receiveTimeout = 200ms;
  http::HttpError slow = failing(api->client()->get(path, quick));
  EXPECT_EQ(slow.kind, http::ErrorKind::receiveTimeout);
  EXPECT_TRUE(slow.errorIs<TimeoutException>());

  // The unknown API path answers in the API's shape, never with HTML.
  http::HttpError missing = failing(api->client()->get("/api/nothing/here"));
  EXPECT_TRUE(missing.errorIs<NotFoundException>());
  // Not one of these faults, the renewed 401 included, may count as the end of the session.
  EXPECT_EQ(wipes + loginNavigations + revokedNavigations, 0);
}

// Each round expires the tokens and spoils exactly one refresh call. The request must then fail
// without touching the session, and the following one must succeed.
TEST_F(DevBackendApi, ABlipAtTokenRenewalNeverEndsTheSession) {
  // Short limits so that the slow case is given up in a second (the refresh call included).
  struct Quick : http::Interceptor {
    async::Task<void> onRequest(http::Request r, http::RequestHandler h) override {
      // Set on each request passing through the client, so the 3000 ms blip runs into this 1000 ms
      // limit. The request arrives by value, so the change takes effect only by handing it to
      // next().
      r.receiveTimeout = 1000ms;
      h.next(std::move(r));
      co_return;
    }
  };
  api->client()->addInterceptor(std::make_shared<Quick>());
  const json blips[] = {
      {{"drop", true}}, {{"status", 503}}, {{"html", true}, {"status", 503}}, {{"html", true}}, {{"delayMs", 3000}},
  };
  for (const auto& blip : blips) {
    SCOPED_TRACE(blip.dump());
    // Clears the previous round's tokens and fault rules. The counters are not cleared, so the
    // zero check below covers all rounds so far.
    backend->reset();
    signIn();
    const auto tokens = std::make_pair(*store->access, *store->refresh);
    backend->post("/__dev/tokens/expire", json::object());
    // For example {"status": 503} becomes a 503 on the refresh path, once. The second refresh then
    // gets through.
    json rule = blip;
    rule["path"] = "/api/auth/refresh";
    rule["times"] = 1;
    backend->fault(rule);
    http::HttpError e = failing(api->client()->get("/__dev/whoami"));
    // An AuthException would tell the learner to sign in again although the refresh token is still
    // good.
    EXPECT_FALSE(e.errorIs<AuthException>()) << e.what();
    // A failed renewal must neither clear nor replace either token, since the next renewal needs
    // this refresh token.
    EXPECT_EQ(std::make_pair(*store->access, *store->refresh), tokens);
    EXPECT_EQ(wipes + loginNavigations + revokedNavigations, 0);
    // The next request renews the session after all.
    EXPECT_EQ(get("/__dev/whoami")["email"], kDemoEmail);
    // A changed refresh token shows that a renewal really took place.
    EXPECT_NE(*store->refresh, tokens.second);
  }
}
