// The app's HTTP client (ApiClient with both interceptors) against a server in this process.
// Tokens live in a MemoryTokenStore; the session hooks count what they are asked to do.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>

#include "app/network/api_client.h"
#include "app/network/network_error_l10n.h"
#include "app/network/network_exceptions.h"
#include "memory_token_store.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"
#include "support/loopback_server.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;
using sorvani::testing::MemoryTokenStore;

namespace {

// The error code travels in the message field. Tests that need a 401 without a code write the body
// by hand, with "Unauthorized" as the message.
json code401(const std::string& code) { return {{"statusCode", 401}, {"message", code}, {"error", "Unauthorized"}}; }

// Sees every request after the app's interceptors, extras included.
struct Recorder : http::Interceptor {
  std::vector<http::Request> requests;
  async::Task<void> onRequest(http::Request r, http::RequestHandler h) override {
    // Copied first, because the next line moves the request away.
    requests.push_back(r);
    h.next(std::move(r));
    co_return;
  }
};

// Each test gets a fresh server, token store and client. The counters and the store together show
// whether a session was ended, how often, and for which reason; tests that loop over cases must
// reset them by hand.
class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_shared<MemoryTokenStore>();
    // The starting point of the tests: "old" is the access token that protectedData("new")
    // refuses, "r1" the refresh token that a renewal has to send.
    store->access = "old";
    store->refresh = "r1";
    api = std::make_unique<ApiClient>(server.baseUrl(), store);
    recorder = std::make_shared<Recorder>();
    // Added after the client has set up its own interceptors, so the recorder comes third in the
    // chain and sees what they made of the request.
    api->client()->addInterceptor(recorder);
    // The session end reaches the app's container: count its wipes and its ends.
    session = std::make_unique<sorvani::testing::TestAppSession>(std::vector<container::Override>{
        sessionLocalWipeProvider.overrideWithValue([this](SessionWipeScope) -> async::Task<void> {
          ++wipes;
          co_return;
        }),
        sessionCredentialsClearProvider.overrideWithValue(
            SessionCredentialsClear([this] { return store->clearUserData(); }))});
    // An ended event adds to exactly one of the two counters: revoked sessions to one, all other
    // reasons to the other. Events of other kinds are ignored.
    sessionSub = session->events().subscribe([this](const SessionEvent& e) {
      if (e.kind != SessionEventKind::ended) return;
      if (e.reason == SessionEndReason::revoked) ++revokedNavigations;
      else ++loginNavigations;
    });
  }
  // The subscription is cancelled before the session it came from is destroyed, and both go while
  // the counters its callback writes to still exist.
  void TearDown() override {
    sessionSub.cancel();
    session.reset();
  }
  std::unique_ptr<sorvani::testing::TestAppSession> session;
  async::Subscription sessionSub;

  // A protected resource that accepts only the bearer token `valid`.
  void protectedData(std::string valid) {
    // The token is captured by value, since the handler stays registered after this call has
    // returned.
    server.on("/api/data", [valid](Exchange& x) {
      if (x.header("Authorization") == "Bearer " + valid) x.reply(200, {{"ok", true}, {"q", x.query()}});
      else x.reply(401, code401("INVALID_ACCESS_TOKEN"));
    });
  }
  // The refresh endpoint; answers are held until release() when `hold` is set.
  void refreshAnswers(json answer, int status = 200, bool hold = false) {
    // The status and answer are noted when a refresh call arrives, not when the handler is
    // registered. release() therefore replies with what belongs to the latest call.
    server.on("/api/auth/refresh", [this, answer, status, hold](Exchange& x) {
      if (hold) heldRefresh.push_back(x.hold());
      else x.reply(status, answer);
      refreshStatus = status;
      refreshAnswer = answer;
    });
  }
  void release() {
    // All held calls get the same answer. The list is then emptied, so a later case can again wait
    // for its size to become 1.
    for (auto& h : heldRefresh) h->reply(refreshStatus, refreshAnswer);
    heldRefresh.clear();
  }

  // Starts a GET that records its outcome.
  struct Outcome {
    // Set last, after the response or the error is in place, so a test that sees it true can read
    // the other two fields.
    bool done = false;
    std::optional<http::Response> response;
    std::optional<http::HttpError> error;
  };
  // Returns while the call is still under way; the test then waits on done with runUntil. The
  // outcome is shared with the coroutine, so it stays valid whichever of the two finishes first.
  std::shared_ptr<Outcome> start(std::string path, http::Options options = {}) {
    auto out = std::make_shared<Outcome>();
    // The lambda captures nothing and takes all it needs as by-value parameters. Those are copied
    // into the coroutine frame, whereas captures would die with the temporary lambda while the
    // coroutine is still suspended.
    async::spawn([](std::shared_ptr<http::HttpClient> c, std::string p, http::Options o,
                    std::shared_ptr<Outcome> out) -> async::Task<void> {
      try {
        out->response = co_await c->get(p, o);
      } catch (const http::HttpError& e) {
        out->error = e;
      }
      out->done = true;
    }(api->client(), std::move(path), std::move(options), out));
    return out;
  }
  // For calls expected to succeed: waits up to 20 seconds, and an HttpError is not caught here, so
  // it fails the test.
  http::Response get(std::string path, http::Options options = {}) {
    return async::runUntilDone(api->client()->get(std::move(path), std::move(options)), 20s);
  }
  // The counterpart of get(): turns the expected HttpError into a return value that the test can
  // examine.
  http::HttpError failing(async::Task<http::Response> t) {
    try {
      async::runUntilDone(std::move(t), 20s);
    } catch (const http::HttpError& e) {
      return e;
    }
    // Records the failure without stopping the test; the error built below only gives the caller
    // something to return.
    ADD_FAILURE() << "the call succeeded";
    return http::HttpError(http::ErrorKind::unknown, http::Request{});
  }
  std::size_t callsWithBearer(const std::string& path, const std::string& token) {
    std::size_t n = 0;
    for (const auto& c : server.callsTo(path)) {
      // The recorded header names are looked up in lower case, and the value has to match in full,
      // including the "Bearer " prefix.
      auto it = c.headers.find("authorization");
      if (it != c.headers.end() && it->second == "Bearer " + token) ++n;
    }
    return n;
  }

  // Declared before the client, so it is destroyed after it: members go in reverse order.
  LoopbackServer server;
  std::shared_ptr<MemoryTokenStore> store;
  std::unique_ptr<ApiClient> api;
  std::shared_ptr<Recorder> recorder;
  // Holding the exchanges keeps refresh calls open until release() answers them, which lets a test
  // act while a renewal is running.
  std::vector<std::shared_ptr<Exchange>> heldRefresh;
  int refreshStatus = 200;
  json refreshAnswer;
  int wipes = 0;
  int loginNavigations = 0;
  int revokedNavigations = 0;
};

// Gives nothing both when the inner error is not an AuthException and when that exception carries
// no key.
std::optional<std::string> messageKeyOf(const http::HttpError& e) {
  auto a = e.errorAs<AuthException>();
  return a ? a->messageKey() : std::nullopt;
}

}  // namespace

// Ten calls are refused with "old", wait for one renewal and are then repeated with "new": 20 data
// calls in total, but one refresh call and one write to the store.
TEST_F(ApiClientTest, TenConcurrentUnauthorizedAnswersShareOneRefresh) {
  protectedData("new");
  refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}}, 200, /*hold=*/true);
  std::vector<std::shared_ptr<Outcome>> calls;
  for (int i = 0; i < 10; ++i) calls.push_back(start("/api/data?i=" + std::to_string(i)));
  // Every 401 has been answered and handled while the one refresh is held back.
  ASSERT_TRUE(async::runUntil([&] { return server.callsTo("/api/data").size() == 10 && heldRefresh.size() == 1; }));
  // The server having seen the calls does not mean the client has dealt with the answers. Running
  // the pending work lets the 401s reach the interceptor before the refresh is released.
  async::drainPending();
  EXPECT_TRUE(api->interceptor().refreshRunning());
  release();
  ASSERT_TRUE(
      async::runUntil([&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->done; }); }));
  for (const auto& c : calls) {
    // Asserted before the response is read, because a failed call leaves it empty; the error text
    // is printed instead.
    ASSERT_TRUE(c->response) << (c->error ? c->error->what() : "");
    EXPECT_EQ(c->response->data["ok"], true);
  }
  EXPECT_EQ(server.callsTo("/api/auth/refresh").size(), 1u);
  EXPECT_EQ(server.callsTo("/api/auth/refresh")[0].json(), (json{{"refreshToken", "r1"}}));
  // The refresh call identifies itself by the token in its body and carries no bearer header, as
  // the access token has just been refused.
  EXPECT_EQ(server.callsTo("/api/auth/refresh")[0].headers.count("authorization"), 0u);
  EXPECT_EQ(callsWithBearer("/api/data", "old"), 10u);
  EXPECT_EQ(callsWithBearer("/api/data", "new"), 10u);  // each repeated exactly once
  EXPECT_EQ(store->access, "new");
  EXPECT_EQ(store->refresh, "r2");
  EXPECT_EQ(store->updates, 1);
  EXPECT_EQ(wipes + loginNavigations + revokedNavigations, 0);
}

// A 401 alone does not start a renewal; the code in the message decides. A working refresh answer
// is registered all the same, so a renewal started by mistake would show up in the recorded calls
// and in the store.
TEST_F(ApiClientTest, UnauthorizedWithoutACodeIsPassedOnWithoutRefresh) {
  server.on("/api/data", [](Exchange& x) { x.reply(401, {{"statusCode", 401}, {"message", "Unauthorized"}}); });
  refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}});
  http::HttpError e = failing(api->client()->get("/api/data"));
  EXPECT_EQ(e.kind, http::ErrorKind::badResponse);
  EXPECT_EQ(messageKeyOf(e), "authUnauthorized");
  EXPECT_TRUE(server.callsTo("/api/auth/refresh").empty());
  EXPECT_EQ(store->access, "old");
}

// The same code that ends the session on /api/data leaves it alone here, because signing in is a
// public path. The stored tokens and the counters stay untouched, and the caller just gets the
// mapped error.
TEST_F(ApiClientTest, SessionRevokedOnSignInIsJustAnAnswer) {
  server.on("/api/auth/login", [](Exchange& x) { x.reply(401, code401("SESSION_REVOKED")); });
  http::HttpError e = failing(api->client()->post("/api/auth/login", json{{"email", "a@b.c"}}));
  EXPECT_EQ(messageKeyOf(e), "authSessionRevoked");
  EXPECT_EQ(server.callsTo("/api/auth/login")[0].headers.count("authorization"), 0u);  // public path: no bearer
  EXPECT_EQ(store->clears + wipes + loginNavigations + revokedNavigations, 0);
  EXPECT_EQ(store->access, "old");
}

// Five requests each get their own error, but the tokens are cleared, the data wiped and the
// session ended a single time. A revoked session is not renewed either, so no refresh call is
// made.
TEST_F(ApiClientTest, SessionRevokedEndsTheSessionOnceForAllRequests) {
  server.on("/api/data", [](Exchange& x) { x.reply(401, code401("SESSION_REVOKED")); });
  std::vector<std::shared_ptr<Outcome>> calls;
  for (int i = 0; i < 5; ++i) calls.push_back(start("/api/data"));
  ASSERT_TRUE(
      async::runUntil([&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->done; }); }));
  for (const auto& c : calls) {
    ASSERT_TRUE(c->error);
    EXPECT_EQ(messageKeyOf(*c->error), "authSessionRevoked");
  }
  EXPECT_EQ(store->clears, 1);
  EXPECT_EQ(wipes, 1);
  EXPECT_EQ(revokedNavigations, 1);
  EXPECT_EQ(loginNavigations, 0);
  EXPECT_TRUE(server.callsTo("/api/auth/refresh").empty());
}

TEST_F(ApiClientTest, RefreshFailuresEndTheSession) {
  struct Case {
    const char* what;
    int status;
    json answer;
    // 1 when the end must be reported as revoked, 0 for any other reason. The expected number of
    // login navigations is 1 minus this value, so each case has exactly one session end.
    int expectRevoked;
  };
  // A refusal of the refresh token by the server, or an answer without both tokens.
  const Case cases[] = {
      {"refresh token refused", 401, code401("INVALID_REFRESH_TOKEN"), 0},
      {"forbidden", 403, {{"statusCode", 403}, {"message", "Forbidden"}}, 0},
      {"revoked on refresh", 401, code401("SESSION_REVOKED"), 1},
      {"empty refreshToken", 200, {{"accessToken", "new"}, {"refreshToken", ""}}, 0},
      {"no accessToken", 200, {{"refreshToken", "r2"}}, 0},
      {"not an object", 200, "tokens", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one client, store and session, so the tokens, counters and recorded calls go
    // back to their starting values before each.
    store->access = "old";
    store->refresh = "r1";
    store->clears = 0;
    wipes = loginNavigations = revokedNavigations = 0;
    server.clearCalls();
    protectedData("new");
    refreshAnswers(c.answer, c.status);
    http::HttpError e = failing(api->client()->get("/api/data"));
    // The caller gets the first 401, mapped.
    ASSERT_TRUE(e.response);
    EXPECT_EQ(e.response->status, 401);
    EXPECT_EQ(e.request.fullPath(), "/api/data");
    // The key is the same for each case, even when the refresh was answered with SESSION_REVOKED:
    // that difference shows in the session event, not in the caller's error.
    EXPECT_EQ(messageKeyOf(e), "authSessionExpired");
    EXPECT_FALSE(store->access);
    EXPECT_FALSE(store->refresh);
    EXPECT_EQ(wipes, 1);
    EXPECT_EQ(revokedNavigations, c.expectRevoked);
    EXPECT_EQ(loginNavigations, 1 - c.expectRevoked);
    // One call means the request was not repeated after the failed renewal.
    EXPECT_EQ(server.callsTo("/api/data").size(), 1u);
  }
}

// Covers the line between a refusal, which ends the session, and a fault, which must not: signing
// the user out over a short outage would also wipe the local data.
TEST_F(ApiClientTest, ABlipAtRenewalKeepsTheSessionAndTheNextRequestRenewsAgain) {
  // The caller receives a network failure (so a submission is queued): the refresh's own
  // when the network failed or the answer was cut or malformed, else a connection error
  // whose typed error says the server is unavailable.
  struct Case {
    const char* what;
    std::function<void(Exchange&)> answer;
    // True when a complete reply came back but was no usable verdict on the token, such as a 503
    // or an HTML page. False when the connection broke or the JSON could not be read.
    bool serverAnswered;
  };
  // The status alone does not decide: an HTML page with 401 is treated as an outage, while a JSON
  // 401 with INVALID_REFRESH_TOKEN in the test above ends the session.
  const Case cases[] = {
      {"dropped connection", [](Exchange& x) { x.drop(); }, false},
      {"reset connection", [](Exchange& x) { x.reset(); }, false},
      {"500",
       [](Exchange& x) {
         x.reply(500, {{"message", "boom"}});
       },
       true},
      {"503",
       [](Exchange& x) {
         x.reply(503, {{"statusCode", 503}});
       },
       true},
      {"408", [](Exchange& x) { x.reply(408, json::object()); }, true},
      {"429", [](Exchange& x) { x.reply(429, json::object()); }, true},
      {"maintenance page", [](Exchange& x) { x.replyRaw(503, "text/html", "<html>Wartung</html>"); }, true},
      {"HTML with 200", [](Exchange& x) { x.replyRaw(200, "text/html; charset=utf-8", "<html>Portal</html>"); }, true},
      {"HTML with 401", [](Exchange& x) { x.replyRaw(401, "text/html", "<html>Proxy login</html>"); }, true},
      {"truncated JSON", [](Exchange& x) { x.replyRaw(200, "application/json", "{\"accessToken\":\"n"); }, false},
      {"nested 100000 levels",
       [](Exchange& x) { x.replyRaw(200, "application/json", std::string(100000, '[') + std::string(100000, ']')); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store->access = "old";
    store->refresh = "r1";
    store->clears = 0;
    wipes = loginNavigations = revokedNavigations = 0;
    server.clearCalls();
    protectedData("new");
    server.on("/api/auth/refresh", c.answer);
    http::HttpError e = failing(api->client()->get("/api/data"));
    // A network failure for the caller, not the 401 of an ended session.
    EXPECT_FALSE(e.errorIs<AuthException>()) << e.what();
    // Has to hold for the cases with serverAnswered too, so code that checks for NetworkException
    // also catches the unavailable server.
    EXPECT_TRUE(e.errorIs<NetworkException>()) << e.what();
    // No response is attached, so the first 401 does not reach the caller and the failure looks
    // like one of the network.
    EXPECT_FALSE(e.response);
    EXPECT_EQ(e.request.fullPath(), "/api/data");
    // The kinds accepted for a broken connection or unreadable answer; when the server did answer,
    // the check below narrows this to connectionError.
    const std::set<http::ErrorKind> network{http::ErrorKind::connectionTimeout, http::ErrorKind::sendTimeout,
                                            http::ErrorKind::receiveTimeout, http::ErrorKind::connectionError,
                                            http::ErrorKind::unknown};
    EXPECT_TRUE(network.count(e.kind)) << http::toString(e.kind);
    if (c.serverAnswered) {
      EXPECT_EQ(e.kind, http::ErrorKind::connectionError);
      EXPECT_TRUE(e.errorIs<ServerUnavailableException>()) << e.what();
    }
    EXPECT_EQ(store->access, "old");
    EXPECT_EQ(store->refresh, "r1");
    EXPECT_EQ(store->clears, 0);
    EXPECT_EQ(wipes, 0);
    EXPECT_EQ(loginNavigations + revokedNavigations, 0);
    // The next request renews again, and this time it works.
    refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}});
    EXPECT_EQ(get("/api/data").data["ok"], true);
    // Two calls: the one that failed and the one that worked. The failure must not be remembered
    // in a way that blocks the second attempt.
    EXPECT_EQ(server.callsTo("/api/auth/refresh").size(), 2u);
    EXPECT_EQ(store->refresh, "r2");
  }
}

// The access token is still there, so the request goes out and gets its 401. With nothing to send
// for a renewal, the session then ends just as after a refused refresh.
TEST_F(ApiClientTest, NoStoredRefreshTokenEndsTheSessionWithoutACall) {
  store->refresh.reset();
  protectedData("new");
  http::HttpError e = failing(api->client()->get("/api/data"));
  EXPECT_EQ(messageKeyOf(e), "authSessionExpired");
  EXPECT_TRUE(server.callsTo("/api/auth/refresh").empty());
  EXPECT_EQ(wipes, 1);
  EXPECT_EQ(loginNavigations, 1);
}

TEST_F(ApiClientTest, TheRepeatCarriesTheNewTokenAndIsNotRefreshedAgain) {
  // Refuses any token, the renewed one included. Without a limit on repeats this would go round in
  // a loop of refresh and retry.
  server.on("/api/data", [](Exchange& x) { x.reply(401, code401("INVALID_ACCESS_TOKEN")); });
  refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}});
  http::HttpError e = failing(api->client()->get("/api/data"));
  EXPECT_EQ(server.callsTo("/api/auth/refresh").size(), 1u);
  ASSERT_EQ(server.callsTo("/api/data").size(), 2u);
  EXPECT_EQ(server.callsTo("/api/data")[1].headers.at("authorization"), "Bearer new");
  // The repeat went through the whole chain with the flag set.
  std::vector<http::Request> data;
  for (const auto& r : recorder->requests)
    if (r.path == "/api/data") data.push_back(r);
  // Stops the test before the indexed reads below if the repeat did not pass through the recorder.
  ASSERT_EQ(data.size(), 2u);
  // The flag on the repeat is what keeps its 401 from starting another renewal; the first request
  // must go out without it.
  EXPECT_FALSE(data[0].extraIsTrue(ApiInterceptor::kSkipTokenRefreshRetry));
  EXPECT_TRUE(data[1].extraIsTrue(ApiInterceptor::kSkipTokenRefreshRetry));
  // A second 401 ends the session, once; the caller gets the first error.
  EXPECT_EQ(e.response->status, 401);
  EXPECT_EQ(messageKeyOf(e), "authSessionExpired");
  EXPECT_EQ(loginNavigations, 1);
  EXPECT_EQ(wipes, 1);
  // The renewed token is gone as well, since the session end clears the store.
  EXPECT_FALSE(store->access);
}

// An HTML page with status 200 on an API path is turned into a failure, so a login or portal page
// is not taken for data. The check looks at the content type regardless of case, with parameters,
// and inside a comma-separated list.
TEST_F(ApiClientTest, HtmlAnsweringAnApiPathFailsUntyped) {
  const char* types[] = {"text/html", "text/html; charset=utf-8", "TEXT/HTML;Charset=ISO-8859-1",
                         "application/xhtml+xml, text/html"};
  for (const char* type : types) {
    server.on("/api/progress/me", [type](Exchange& x) { x.replyRaw(200, type, "<html><body>Login</body></html>"); });
    http::HttpError e = failing(api->client()->get("/api/progress/me"));
    EXPECT_EQ(e.kind, http::ErrorKind::badResponse) << type;
    EXPECT_EQ(e.message, ApiInterceptor::kHtmlGuardMessage) << type;
    // The error has no typed inner error, unlike the 502 at the end of this test, which is mapped
    // to a ServerException.
    EXPECT_FALSE(e.error) << type;  // not mapped
    ASSERT_TRUE(e.response);
    EXPECT_EQ(e.response->status, 200);
  }
  server.on("/api/progress/me", [](Exchange& x) { x.replyRaw(200, "application/json; charset=utf-8", R"({"a":1})"); });
  EXPECT_EQ(get("/api/progress/me").data["a"], 1);
  server.on("/health", [](Exchange& x) { x.replyRaw(200, "text/html", "<p>ok</p>"); });
  EXPECT_EQ(get("/health").data, "<p>ok</p>");  // not an API path
  // A failing HTML answer is an ordinary failure.
  server.on("/api/progress/me", [](Exchange& x) { x.replyRaw(502, "text/html", "<html>Bad Gateway</html>"); });
  EXPECT_TRUE(failing(api->client()->get("/api/progress/me")).errorIs<ServerException>());
}

TEST_F(ApiClientTest, SkipExtrasAndPublicPaths) {
  server.on("/api/data", [](Exchange& x) { x.reply(401, code401("INVALID_ACCESS_TOKEN")); });
  server.on("/api/auth/logout", [](Exchange& x) { x.reply(200, {{"ok", true}}); });
  refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}});

  http::Options skipAuth;
  // This flag drops the bearer header. The 401 that follows must not lead to a renewal, which the
  // check for an empty list of refresh calls further down confirms.
  skipAuth.extras[ApiInterceptor::kSkipAuthHeader] = true;
  failing(api->client()->get("/api/data", skipAuth));
  EXPECT_EQ(server.callsTo("/api/data").back().headers.count("authorization"), 0u);

  http::Options skipRetry;
  // This flag leaves the bearer header in place and switches off only the renewal and the repeat.
  skipRetry.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
  failing(api->client()->get("/api/data", skipRetry));
  EXPECT_EQ(server.callsTo("/api/data").back().headers.at("authorization"), "Bearer old");

  http::Options notExactlyTrue;
  notExactlyTrue.extras[ApiInterceptor::kSkipAuthHeader] = "true";
  notExactlyTrue.extras[ApiInterceptor::kSkipTokenRefreshRetry] = 1;
  get("/api/auth/logout", notExactlyTrue);
  EXPECT_EQ(server.callsTo("/api/auth/logout").back().headers.count("authorization"), 0u);  // public path

  // Covers the calls above together: neither of the two refused ones has started a renewal or
  // ended the session.
  EXPECT_TRUE(server.callsTo("/api/auth/refresh").empty());
  EXPECT_EQ(wipes + loginNavigations, 0);
  EXPECT_EQ(server.callsTo("/api/auth/logout").back().headers.at("content-type"), "application/json");
  EXPECT_EQ(server.callsTo("/api/auth/logout").back().headers.at("accept"), "application/json");

  // With the flags unset, the same 401 leads to a refresh.
  protectedData("new");
  // Succeeds only by way of a renewal: the store still holds "old", which the handler just
  // registered refuses.
  EXPECT_EQ(get("/api/data").data["ok"], true);
  EXPECT_EQ(server.callsTo("/api/auth/refresh").size(), 1u);
}

TEST_F(ApiClientTest, TheBearerTokenGoesOnlyToTheApiOrigin) {
  LoopbackServer files;  // another origin: same host, other port
  files.on("/audio/1.mp3", [](Exchange& x) { x.replyRaw(200, "audio/mpeg", "ID3"); });
  files.on("/meta", [](Exchange& x) { x.reply(200, {{"ok", true}}); });
  server.on("/api/me", [](Exchange& x) { x.reply(200, {{"ok", true}}); });

  get("/api/me");
  // The control case: the API's own origin does get the token, so its absence in the checks below
  // comes from the origin.
  EXPECT_EQ(server.callsTo("/api/me")[0].headers.at("authorization"), "Bearer old");
  get(files.baseUrl() + "/meta");
  EXPECT_EQ(files.callsTo("/meta")[0].headers.count("authorization"), 0u);
  // The process id in the name keeps test processes running side by side from writing to the same
  // file.
  const auto file = std::filesystem::temp_directory_path() / ("sorvani-origin-" + std::to_string(getpid()));
  // Downloads are checked apart from get(), as they are a separate entry point of the client.
  async::runUntilDone(api->client()->download(files.baseUrl() + "/audio/1.mp3", file), 20s);
  EXPECT_EQ(files.callsTo("/audio/1.mp3")[0].headers.count("authorization"), 0u);
  std::filesystem::remove(file);
  // Another origin answering 401 does not touch the session.
  files.on("/meta", [](Exchange& x) { x.reply(401, code401("INVALID_ACCESS_TOKEN")); });
  refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}});
  failing(api->client()->get(files.baseUrl() + "/meta"));
  EXPECT_EQ(callsWithBearer("/meta", "new") + callsWithBearer("/meta", "old"), 0u);
}

// The store is changed while the refresh is held back. When the answer arrives, the tokens no
// longer belong to the session that asked, so neither a success nor a refusal may have an effect
// on the store or the session.
TEST_F(ApiClientTest, ARefreshBelongsToTheSessionItStartedIn) {
  struct Case {
    const char* what;
    bool refreshSucceeds;
    // Both empty stands for a sign-out, both set for a sign-in as another session.
    std::optional<std::string> accessDuring, refreshDuring;  // the store after sign-out / sign-in
  };
  const Case cases[] = {
      {"signed out, refresh succeeds", true, std::nullopt, std::nullopt},
      {"signed out, refresh fails", false, std::nullopt, std::nullopt},
      {"signed in again, refresh succeeds", true, "other-access", "other-refresh"},
      {"signed in again, refresh fails", false, "other-access", "other-refresh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store->access = "old";
    store->refresh = "r1";
    store->clears = store->updates = 0;
    wipes = loginNavigations = revokedNavigations = 0;
    server.clearCalls();
    protectedData("new");
    if (c.refreshSucceeds) refreshAnswers({{"accessToken", "new"}, {"refreshToken", "r2"}}, 200, true);
    else refreshAnswers(code401("INVALID_REFRESH_TOKEN"), 401, true);

    auto call = start("/api/data");
    // The refresh has to be under way before the store is changed; otherwise it could start from
    // the new contents and the case would test something else.
    ASSERT_TRUE(async::runUntil([&] { return heldRefresh.size() == 1; }));
    store->access = c.accessDuring;  // what sign-out or another sign-in left behind
    store->refresh = c.refreshDuring;
    release();
    ASSERT_TRUE(async::runUntil([&] { return call->done; }));

    ASSERT_TRUE(call->error);
    // The caller gets the first 401, even where the refresh itself succeeded.
    EXPECT_EQ(call->error->response->status, 401);
    EXPECT_EQ(store->access, c.accessDuring);  // nothing stored over the other session
    EXPECT_EQ(store->refresh, c.refreshDuring);
    EXPECT_EQ(store->updates, 0);
    EXPECT_EQ(store->clears, 0);
    EXPECT_EQ(wipes + loginNavigations + revokedNavigations, 0);
    EXPECT_EQ(server.callsTo("/api/data").size(), 1u);  // not repeated under another session
  }
}

// The counterpart of the shared success: ten waiting requests receive the one refusal, each fails
// with its own error, and the clearing, the wipe and the navigation still happen once.
TEST_F(ApiClientTest, AFailedSharedRefreshEndsTheSessionOnce) {
  protectedData("new");
  refreshAnswers(code401("INVALID_REFRESH_TOKEN"), 401, /*hold=*/true);
  std::vector<std::shared_ptr<Outcome>> calls;
  for (int i = 0; i < 10; ++i) calls.push_back(start("/api/data"));
  ASSERT_TRUE(async::runUntil([&] { return server.callsTo("/api/data").size() == 10 && heldRefresh.size() == 1; }));
  // Lets the 401s reach the interceptor first, so that the calls wait on the held refresh when it
  // is refused.
  async::drainPending();
  release();
  ASSERT_TRUE(
      async::runUntil([&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->done; }); }));
  for (const auto& c : calls) {
    ASSERT_TRUE(c->error);
    EXPECT_EQ(messageKeyOf(*c->error), "authSessionExpired");
  }
  EXPECT_EQ(server.callsTo("/api/auth/refresh").size(), 1u);
  EXPECT_EQ(store->clears, 1);
  EXPECT_EQ(wipes, 1);
  EXPECT_EQ(loginNavigations, 1);
}

TEST_F(ApiClientTest, FailuresKeepTheirKindWithATypedInnerError) {
  server.on("/api/down", [](Exchange& x) { x.reply(503, {{"message", "maintenance"}}); });
  server.on("/api/drop", [](Exchange& x) { x.drop(); });
  // On an ordinary request a 503 stays a badResponse with its response attached. Only a 503 to the
  // refresh call is presented as a connection error.
  http::HttpError down = failing(api->client()->get("/api/down"));
  EXPECT_EQ(down.kind, http::ErrorKind::badResponse);
  EXPECT_TRUE(down.errorIs<ServerException>());
  EXPECT_EQ(down.response->status, 503);
  http::HttpError dropped = failing(api->client()->get("/api/drop"));
  EXPECT_EQ(dropped.kind, http::ErrorKind::connectionError);
  EXPECT_TRUE(isNoInternetError(dropped));
  http::Options quick;
  // Replaces the client's 30 seconds for this call, so the timeout comes quickly.
  quick.receiveTimeout = 100ms;
  // Keeps the exchange open without an answer, so the call runs into its receive timeout and not
  // into a closed connection.
  std::vector<std::shared_ptr<Exchange>> held;
  server.on("/api/slow", [&](Exchange& x) { held.push_back(x.hold()); });
  http::HttpError slow = failing(api->client()->get("/api/slow", quick));
  EXPECT_EQ(slow.kind, http::ErrorKind::receiveTimeout);
  EXPECT_TRUE(slow.errorIs<TimeoutException>());
  // A malformed answer is unclassified and mapped by its kind: a plain NetworkException.
  server.on("/api/garbled", [](Exchange& x) { x.replyRaw(200, "application/json", "{\"ok\": tr"); });
  http::HttpError garbled = failing(api->client()->get("/api/garbled"));
  EXPECT_EQ(garbled.kind, http::ErrorKind::unknown);
  EXPECT_TRUE(garbled.errorIs<NetworkException>());
  EXPECT_FALSE(garbled.errorIs<ServerException>());
}

TEST_F(ApiClientTest, TheProviderGivesTheOneClient) {
  // Hands over a plain pointer while the fixture keeps ownership, so the instance has to be taken
  // back at the end of the test, before the fixture destroys the client.
  ApiClient::setInstance(api.get());
  container::Container c;
  // Compares pointers: the provider must give the very same client, with its interceptors, and not
  // an equal second one.
  EXPECT_EQ(c.read(apiClientProvider), api->client());
  EXPECT_EQ(api->client()->interceptors().size(), 3u);  // ApiInterceptor, NetworkErrorInterceptor, the recorder
  EXPECT_EQ(api->client()->options().receiveTimeout, std::chrono::seconds(30));
  ApiClient::setInstance(nullptr);
}
