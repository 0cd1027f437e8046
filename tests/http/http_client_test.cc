// The HTTP client against servers in this process (plain and TLS) on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <filesystem>
#include <fstream>

#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"
#include "sorvani/http/client.h"
#include "sorvani/http/error_kind.h"
#include "support/loopback_server.h"
#include "support/offline_resolver.h"

using namespace sorvani;
using namespace sorvani::http;
using sorvani::testing::Exchange;
using sorvani::testing::LoopbackServer;
using namespace std::chrono_literals;

namespace {

// Drives the event loop until the task ends, for at most 20 s. An HttpError from the task comes
// out of here, so a call that was meant to succeed fails its test through the uncaught exception.
Response run(async::Task<Response> t) { return async::runUntilDone(std::move(t), 20s); }

// Only an HttpError counts as the expected failure; another exception type passes through to the
// test. A call that succeeds falls out of the try block and is recorded as a failure.
HttpError runExpectingError(async::Task<Response> t) {
  try {
    async::runUntilDone(std::move(t), 20s);
  } catch (const HttpError& e) {
    return e;
  }
  ADD_FAILURE() << "the call succeeded";
  // ADD_FAILURE doesn't leave the function, so a placeholder is returned and the caller's checks
  // still run. Its kind is unknown, which some tests expect, but the recorded failure still fails
  // them.
  return HttpError(ErrorKind::unknown, Request{});
}

// The base address is read once, when the client is made, so the server must exist by then. Each
// call builds a separate client with no interceptors and the default time-outs.
std::shared_ptr<HttpClient> clientFor(const LoopbackServer& server) {
  ClientOptions o;
  o.baseUrl = server.baseUrl();
  o.headers = {{"Accept", "application/json"}};
  return HttpClient::create(o);
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays zero from the initializer, which makes bind choose a free one.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  // Reads back the port that bind chose. The socket never listens and is closed before the number
  // is returned, so a later connect to it is refused.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Gives the GLib error domain kept inside the failure, or an empty string when no GLib error is
// behind it, so a comparison with a domain name fails without dereferencing null.
std::string glibDomainOf(const HttpError& e) {
  auto g = e.errorAs<GlibError>();
  return g ? g->domain : "";
}

}  // namespace

TEST(Request, JoinsBaseAddressPathAndQuery) {
  struct Case {
    std::string base, path;
    std::vector<std::pair<std::string, std::string>> query;
    std::string url, fullPath;
  };
  // Exactly one slash joins base and path, whether both, one or neither brings it. An absolute
  // path replaces the base altogether. The %2F in a path stays as it is and doesn't become %252F,
  // while query names and values are escaped: the value "x&y=z" turns into x%26y%3Dz, so its &
  // can't start another pair. fullPath includes the base's own path (/v2) but leaves out the
  // query.
  const Case cases[] = {
      {"http://h:1", "/api/x", {}, "http://h:1/api/x", "/api/x"},
      {"http://h:1/", "/api/x", {}, "http://h:1/api/x", "/api/x"},
      {"http://h:1", "api/x", {}, "http://h:1/api/x", "/api/x"},
      {"http://h:1/v2", "/api/x", {}, "http://h:1/v2/api/x", "/v2/api/x"},
      {"http://h:1", "https://other:2/file", {}, "https://other:2/file", "/file"},
      {"http://h:1", "/api/rooms/a%2Fb", {}, "http://h:1/api/rooms/a%2Fb", "/api/rooms/a%2Fb"},
      {"http://h:1", "/api/q", {{"a b", "x&y=z"}, {"n", "1"}}, "http://h:1/api/q?a%20b=x%26y%3Dz&n=1", "/api/q"},
  };
  for (const auto& c : cases) {
    Request r;
    r.baseUrl = c.base;
    r.path = c.path;
    r.query = c.query;
    EXPECT_EQ(r.url(), c.url) << c.base << " + " << c.path;
    EXPECT_EQ(r.fullPath(), c.fullPath) << c.base << " + " << c.path;
  }
  // Scheme and host are lowercased and the scheme's default port is written out, so two spellings
  // of one origin compare equal as strings. Text that is no address gives an empty origin.
  EXPECT_EQ(originOf("HTTPS://Api.Example.test/x"), "https://api.example.test:443");
  EXPECT_EQ(originOf("http://127.0.0.1:8787/a"), "http://127.0.0.1:8787");
  EXPECT_EQ(originOf("not an address"), "");
}

TEST(HttpClient, SendsJsonBodyAndHeadersButNeverExtras) {
  LoopbackServer server;
  server.on("/api/echo", [](Exchange& x) { x.reply(201, {{"got", x.json()}}); });
  auto client = clientFor(server);
  Options o;
  o.headers.set("X-Trace", "t1");
  // Extras travel with the request inside the client only. The loop below looks for "zarn" in the
  // header names and for the second value in the header values, so a leak of either entry as a
  // header shows.
  o.extras["zarn_skip_auth_header"] = true;
  o.extras["secret_extra"] = "do-not-send";
  Response r = run(client->post("/api/echo", Json{{"a", 1}, {"b", "ü"}}, o));
  EXPECT_EQ(r.status, 201);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces. The "ü" shows that text outside ASCII survives the way out and back.
  EXPECT_EQ(r.data["got"], (Json{{"a", 1}, {"b", "ü"}}));
  EXPECT_EQ(r.request.extras.at("secret_extra"), "do-not-send");  // still with the request inside

  // A fatal check, because the next line indexes the first call. One entry also means the POST was
  // sent once.
  ASSERT_EQ(server.calls().size(), 1u);
  const auto& call = server.calls()[0];
  EXPECT_EQ(call.method, "POST");
  // The recorded headers are looked up in lower case, although the request set "X-Trace".
  EXPECT_EQ(call.headers.at("x-trace"), "t1");
  EXPECT_EQ(call.headers.at("content-type"), "application/json");
  for (const auto& [name, value] : call.headers) {
    EXPECT_EQ(name.find("zarn"), std::string::npos);
    EXPECT_EQ(value.find("do-not-send"), std::string::npos);
  }
  EXPECT_EQ(call.body.find("do-not-send"), std::string::npos);
}

TEST(HttpClient, DecodesAnswersAndFailsOnStatusesOutside2xx) {
  LoopbackServer server;
  server.on("/json", [](Exchange& x) { x.reply(200, {{"ok", true}}); });
  // A type with the +json suffix is decoded as JSON even with a charset parameter after it.
  server.on("/vendor", [](Exchange& x) { x.replyRaw(200, "application/problem+json; charset=utf-8", "[1,2]"); });
  server.on("/text", [](Exchange& x) { x.replyRaw(200, "text/plain", "hello"); });
  // Empty text isn't valid JSON, so an empty body must give null data rather than reach the parser
  // and fail.
  server.on("/empty", [](Exchange& x) { x.replyRaw(204, "application/json", ""); });
  server.on("/missing", [](Exchange& x) { x.reply(404, {{"message", "NOPE"}}); });
  server.on("/garbled", [](Exchange& x) { x.replyRaw(200, "application/json", "{not json"); });
  auto client = clientFor(server);

  EXPECT_EQ(run(client->get("/json")).data, (Json{{"ok", true}}));
  // Json{1, 2} is the array [1,2], not an object, since its elements aren't pairs that start with
  // a string.
  EXPECT_EQ(run(client->get("/vendor")).data, (Json{1, 2}));
  EXPECT_EQ(run(client->get("/text")).data, "hello");
  EXPECT_TRUE(run(client->get("/empty")).data.is_null());

  // A status outside 2xx becomes an error, but the answer is still decoded and attached, so
  // callers can read the server's message from it.
  HttpError missing = runExpectingError(client->get("/missing"));
  EXPECT_EQ(missing.kind, ErrorKind::badResponse);
  ASSERT_TRUE(missing.response);
  EXPECT_EQ(missing.response->status, 404);
  EXPECT_EQ(missing.response->data, (Json{{"message", "NOPE"}}));
  EXPECT_EQ(missing.request.fullPath(), "/missing");

  // Malformed JSON is a failure with the raw text kept, never a crash.
  HttpError garbled = runExpectingError(client->get("/garbled"));
  // The status was 200, so this isn't badResponse: the kind separates an answer that can't be
  // decoded from one that reports a failure.
  EXPECT_EQ(garbled.kind, ErrorKind::unknown);
  ASSERT_TRUE(garbled.response);
  EXPECT_EQ(garbled.response->data, "{not json");
}

// Records the steps it sees and decides as told.
struct Scripted : Interceptor {
  std::string name;
  // Not owned: the vector must outlive the interceptor. Several interceptors share one trace,
  // which is how their relative order becomes visible.
  std::vector<std::string>* trace;
  // Optional hooks, one for each step. An empty hook passes the value on. A hook gets the value by
  // reference, so a change it makes is carried along even if it leaves the decision to the step.
  std::function<void(Request&, RequestHandler&)> req;
  std::function<void(Response&, ResponseHandler&)> resp;
  std::function<void(HttpError&, ErrorHandler&)> err;
  Scripted(std::string n, std::vector<std::string>* t) : name(std::move(n)), trace(t) {}
  async::Task<void> onRequest(Request r, RequestHandler h) override {
    trace->push_back(name + ".request");
    // Suspending before the hook runs means the decision arrives in a later turn of the loop, so
    // the client has to wait for it and can't count on an answer before onRequest first returns.
    co_await async::yieldToLoop();  // steps may wait
    if (req) req(r, h);
    // Passes on only if the hook hasn't decided already; otherwise a resolve or reject would be
    // followed by a second decision.
    if (!h.isCompleted()) h.next(r);
  }
  async::Task<void> onResponse(Response r, ResponseHandler h) override {
    trace->push_back(name + ".response");
    if (resp) resp(r, h);
    if (!h.isCompleted()) h.next(r);
    // Nothing is awaited here, so this statement is what makes the function a coroutine that
    // yields a Task.
    co_return;
  }
  async::Task<void> onError(HttpError e, ErrorHandler h) override {
    trace->push_back(name + ".error");
    if (err) err(e, h);
    if (!h.isCompleted()) h.next(e);
    co_return;
  }
};

TEST(HttpClient, InterceptorStepsPassOnResolveOrReject) {
  LoopbackServer server;
  server.on("/ok", [](Exchange& x) { x.reply(200, {{"n", 1}}); });
  server.on("/fail", [](Exchange& x) { x.reply(500, {{"n", 2}}); });
  std::vector<std::string> trace;
  // The test keeps its own pointers and swaps the hooks between calls, so one client with the same
  // two interceptors serves all the scenarios. Each scenario must clear the trace and undo its
  // hooks, or they would leak into the next.
  auto a = std::make_shared<Scripted>("a", &trace);
  auto b = std::make_shared<Scripted>("b", &trace);
  auto client = clientFor(server);
  client->addInterceptor(a);
  client->addInterceptor(b);

  // Pass on all the way; a request step may change the request.
  a->req = [](Request& r, RequestHandler& h) {
    r.headers.set("X-Step", "a");
    h.next(r);
  };
  EXPECT_EQ(run(client->get("/ok")).data["n"], 1);
  // Both directions run in the order of adding: response steps also go a then b, not in reverse.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.response", "b.response"}));
  EXPECT_EQ(server.calls().back().headers.at("x-step"), "a");

  // Resolve in a request step: nothing is sent, nothing else runs.
  trace.clear();
  // The first scenario already reached the server, so its calls are dropped here; otherwise the
  // check for an empty list below would fail.
  server.clearCalls();
  a->req = [](Request& r, RequestHandler& h) {
    Response cached;
    cached.status = 200;
    cached.data = "cached";
    cached.request = r;
    h.resolve(cached);
  };
  EXPECT_EQ(run(client->get("/ok")).data, "cached");
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request"}));
  EXPECT_TRUE(server.calls().empty());
  a->req = nullptr;

  // Reject in a response step skips the error steps unless asked to run them.
  trace.clear();
  a->resp = [](Response& r, ResponseHandler& h) { h.reject(HttpError(ErrorKind::badResponse, r.request, r, "no")); };
  EXPECT_EQ(runExpectingError(client->get("/ok")).message, "no");
  // The missing "b.response" shows that a rejection also ends the remaining response steps.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.response"}));
  trace.clear();
  // With true as the second argument the error steps run from the first one, so a sees the error
  // it raised itself.
  a->resp = [](Response& r, ResponseHandler& h) {
    h.reject(HttpError(ErrorKind::badResponse, r.request, r, "no"), true);
  };
  EXPECT_EQ(runExpectingError(client->get("/ok")).message, "no");
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.response", "a.error", "b.error"}));
  a->resp = nullptr;

  // An error step may turn a failure into a success; only its first decision counts.
  trace.clear();
  // Decides twice on purpose. If the later reject counted, run would throw instead of returning
  // "rescued". The 500 from /fail goes straight to the error steps, so no response step is in the
  // trace, and resolving in a keeps b's error step from running.
  a->err = [](HttpError& e, ErrorHandler& h) {
    Response r;
    r.status = 299;
    r.data = "rescued";
    r.request = e.request;
    h.resolve(r);
    h.reject(e);
  };
  EXPECT_EQ(run(client->get("/fail")).data, "rescued");
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.error"}));
  a->err = nullptr;

  // An exception in a step becomes an unknown error that still passes the error steps.
  trace.clear();
  // Scripted writes its trace entry before it calls the hook, so "b.request" is recorded although
  // the step throws. The exception's what() text becomes the error's message.
  b->req = [](Request&, RequestHandler&) { throw std::runtime_error("boom"); };
  HttpError thrown = runExpectingError(client->get("/ok"));
  EXPECT_EQ(thrown.kind, ErrorKind::unknown);
  EXPECT_EQ(thrown.message, "boom");
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.error", "b.error"}));
}

TEST(ErrorKind, FollowsDomainCodeAndPhase) {
  struct Case {
    // The GLib domain macros expand to function calls that return quarks registered at run time,
    // so these values can't be compile-time constants or case labels.
    GQuark domain;
    int code;
    Phase phase;
    ErrorKind kind;
  };
  // The phase decides between the three time-out kinds: the same G_IO_ERROR_TIMED_OUT is a
  // connection, send or receive time-out depending on where it struck. A rejected certificate has
  // its own kind, while another TLS handshake failure counts as a connection error. Codes such as
  // G_IO_ERROR_FAILED, which say nothing about the cause, stay unknown.
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Phase::connect, ErrorKind::connectionTimeout},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Phase::send, ErrorKind::sendTimeout},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Phase::receive, ErrorKind::receiveTimeout},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, Phase::receive, ErrorKind::cancelled},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, Phase::connect, ErrorKind::connectionError},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, Phase::connect, ErrorKind::connectionError},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, Phase::receive, ErrorKind::connectionError},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, Phase::receive, ErrorKind::connectionError},
      {G_IO_ERROR, G_IO_ERROR_FAILED, Phase::receive, ErrorKind::unknown},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, Phase::connect, ErrorKind::connectionError},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, Phase::connect, ErrorKind::connectionError},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, Phase::connect, ErrorKind::badCertificate},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, Phase::connect, ErrorKind::connectionError},
      {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, Phase::receive, ErrorKind::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kindForGError(c.domain, c.code, c.phase), c.kind)
        << g_quark_to_string(c.domain) << " " << c.code << " -> " << toString(c.kind);
  }
  EXPECT_EQ(connectionFailureText(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND), "Failed host lookup");
  EXPECT_EQ(connectionFailureText(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED), "Connection refused");
  EXPECT_EQ(connectionFailureText(G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE), "Network is unreachable");
}

TEST(HttpClient, TransportFailuresCarryTheirKind) {
  // Refused: nothing listens on the port.
  {
    ClientOptions o;
    o.baseUrl = "http://127.0.0.1:" + std::to_string(closedPort());
    HttpError e = runExpectingError(HttpClient::create(o)->get("/api/x"));
    EXPECT_EQ(e.kind, ErrorKind::connectionError);
    EXPECT_EQ(e.message, "Connection refused");
    // The original GLib error stays reachable behind the client's own kind and message.
    EXPECT_EQ(glibDomainOf(e), "g-io-error-quark");
    EXPECT_FALSE(e.response);
  }
  // Unresolvable: a reserved name, answered by a resolver that sends no query anywhere.
  {
    // Must be in place before the request starts its lookup. The count checked at the end of the
    // block shows that the lookup really went through it.
    sorvani::testing::OfflineResolver resolver;
    ClientOptions o;
    o.baseUrl = "http://sorvani-test.invalid";
    HttpError e = runExpectingError(HttpClient::create(o)->get("/api/x"));
    EXPECT_EQ(e.kind, ErrorKind::connectionError);
    EXPECT_EQ(e.message, "Failed host lookup");
    EXPECT_EQ(glibDomainOf(e), "g-resolver-error-quark");
    EXPECT_GE(resolver.lookups(), 1);
  }
  LoopbackServer server;
  // Holding the exchanges keeps their requests open and unanswered. The vector also counts how
  // many calls have reached /hang, which the cancel case below relies on.
  std::vector<std::shared_ptr<Exchange>> held;
  server.on("/hang", [&](Exchange& x) { held.push_back(x.hold()); });
  server.on("/drop", [](Exchange& x) { x.drop(); });
  auto client = clientFor(server);
  // Receive time-out: the server never answers.
  {
    Options o;
    o.receiveTimeout = 200ms;
    HttpError e = runExpectingError(client->get("/hang", o));
    EXPECT_EQ(e.kind, ErrorKind::receiveTimeout);
  }
  // Cancelled by the caller.
  {
    Options o;
    CancelToken token;
    // The options get a copy of the token, and cancelling the original below must still reach the
    // call through it.
    o.cancelToken = token;
    bool done = false;
    std::optional<HttpError> error;
    // The lambda captures nothing and takes everything as parameters: parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda object, which is
    // gone once this statement ends. The results go out through pointers to locals that the test
    // keeps while it waits.
    async::spawn(
        [](std::shared_ptr<HttpClient> c, Options o, bool* done, std::optional<HttpError>* error) -> async::Task<void> {
          try {
            co_await c->get("/hang", o);
          } catch (const HttpError& e) {
            *error = e;
          }
          *done = true;
        }(client, o, &done, &error));
    // One held exchange comes from the time-out case above, so the second means this request has
    // arrived. Cancelling only then hits a call in flight rather than one that hasn't started.
    // Another /hang call placed earlier would change the number.
    ASSERT_TRUE(async::runUntil([&] { return held.size() == 2; }, 20s));
    token.cancel();
    ASSERT_TRUE(async::runUntil([&] { return done; }, 20s));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ErrorKind::cancelled);
  }
  // The server closes the connection without an answer.
  {
    HttpError e = runExpectingError(client->get("/drop"));
    EXPECT_EQ(e.kind, ErrorKind::connectionError) << e.what();
  }
}

TEST(HttpClient, ConnectTimeoutWhenTheServerNeverAccepts) {
  // A listener with a backlog of zero whose queue is already full drops further SYNs.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  // Nothing ever calls accept on this socket, so a connection that enters its queue stays there.
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> fillers;
  // On Linux a backlog of zero still lets one connection into the queue, so one filler isn't
  // enough to be sure; three overfill it. They are non-blocking because a blocking connect would
  // hang the test as soon as the queue is full, and their results are ignored since some stay in
  // progress.
  for (int i = 0; i < 3; ++i) {
    const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  ClientOptions o;
  o.baseUrl = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  // Far below the 30 s default and the 20 s limit in runExpectingError, so the client's own
  // time-out is what ends the call.
  o.connectTimeout = 300ms;
  HttpError e = runExpectingError(HttpClient::create(o)->get("/x"));
  EXPECT_EQ(e.kind, ErrorKind::connectionTimeout) << e.what();
  for (int f : fillers) close(f);
  close(listener);
}

TEST(HttpClient, CertificatesAreAlwaysVerified) {
  GTlsCertificate* cert = sorvani::testing::makeSelfSignedCertificate();
  LoopbackServer server(cert);
  // Releases the test's own reference once the server has been given the certificate.
  g_object_unref(cert);
  server.on("/", [](Exchange& x) { x.reply(200, {{"ok", true}}); });
  HttpError e = runExpectingError(clientFor(server)->get("/api/x"));
  // A self-signed certificate has no chain to a trusted authority, so the TLS handshake fails
  // before any HTTP is sent.
  EXPECT_EQ(e.kind, ErrorKind::badCertificate);
  EXPECT_EQ(glibDomainOf(e), "g-tls-error-quark");
  EXPECT_TRUE(server.calls().empty());  // nothing reached the server
}

TEST(HttpClient, DownloadsToAFileAndLeavesNothingOnFailure) {
  LoopbackServer server;
  std::string big(300 * 1024, 'x');
  // A single different byte gives the uniform body a landmark, so a shifted or misplaced block is
  // noticed as well as a wrong length.
  big[12345] = 'y';
  server.on("/files/audio.mp3", [&](Exchange& x) { x.replyRaw(200, "audio/mpeg", big); });
  server.on("/files/gone", [](Exchange& x) { x.reply(404, {{"message", "gone"}}); });
  auto client = clientFor(server);
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("sorvani-dl-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);  // a folder left by an earlier process with this pid
  std::filesystem::create_directories(dir);

  Response r = run(client->download("/files/audio.mp3", dir / "a.mp3"));
  EXPECT_EQ(r.status, 200);
  std::ifstream in(dir / "a.mp3", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, big);

  HttpError e = runExpectingError(client->download("/files/gone", dir / "b.mp3"));
  EXPECT_EQ(e.kind, ErrorKind::badResponse);
  // The body of a failed download is decoded into the error as for other calls, not written to the
  // target file.
  EXPECT_EQ(e.response->data["message"], "gone");
  int files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);  // only a.mp3, no partial file

  // A download over the cap stops with a clear error and leaves neither file nor part.
  ClientOptions capped;
  capped.baseUrl = server.baseUrl();
  // The cap is 102,400 bytes and the recording has 307,200, so the limit is passed partway through
  // the body. The error text below names the cap in bytes.
  capped.maxDownloadBytes = 100 * 1024;
  HttpError tooBig = runExpectingError(HttpClient::create(capped)->download("/files/audio.mp3", dir / "c.mp3"));
  // The kind is badResponse although the server answered 200: an answer over the limit is treated
  // as unusable.
  EXPECT_EQ(tooBig.kind, ErrorKind::badResponse);
  EXPECT_NE(std::string(tooBig.what()).find("larger than 102400 bytes"), std::string::npos) << tooBig.what();
  files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  std::filesystem::remove_all(dir);
}

// The three time-outs are 30 s each and nothing else bounds a call unless it asks. The
// receive time-out of an answer read into memory is the wait for its next bytes; that of a
// download bounds the whole body, so a stalled or endless recording fails within it.
TEST(HttpClient, TimeOutsAndTheReceiveTimeOutOfADownload) {
  const ClientOptions defaults;
  EXPECT_EQ(defaults.connectTimeout, 30s);
  EXPECT_EQ(defaults.sendTimeout, 30s);
  EXPECT_EQ(defaults.receiveTimeout, 30s);
  EXPECT_GE(defaults.maxAnswerBytes, 64u * 1024 * 1024);
  // makeRequest only builds the request, so the defaults can be read without a server. A total
  // time-out of zero or less means no overall limit.
  EXPECT_LE(HttpClient::create(defaults)->makeRequest("GET", "/x", std::nullopt, {}).totalTimeout.count(), 0);

  LoopbackServer server;
  std::vector<std::shared_ptr<Exchange>> held;
  // Endless for the test: a byte every 20 ms for over half an hour.
  server.on("/files/endless.mp3", [](Exchange& x) { x.drip(200, "audio/mpeg", std::string(100000, 'x'), 20ms); });
  // Unlike the endless file, this one sends nothing at all, so the limit must also cover the wait
  // for the answer to begin.
  server.on("/files/stalled.mp3", [&](Exchange& x) { held.push_back(x.hold()); });
  // The body has 11 characters, sent one every 60 ms, which makes about 660 ms in all. That is
  // longer than the 400 ms limit set below, while each single gap is well under it.
  server.on("/api/slow", [](Exchange& x) { x.drip(200, "application/json", R"({"ok":true})", 60ms); });
  auto client = clientFor(server);
  const auto dir = std::filesystem::temp_directory_path() / ("sorvani-dl-timeout-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Options o;
  o.receiveTimeout = 400ms;
  for (const char* file : {"endless.mp3", "stalled.mp3"}) {
    SCOPED_TRACE(file);
    const auto started = std::chrono::steady_clock::now();
    // The endless file sends a byte every 20 ms, so a limit that restarted with each byte would
    // never end it; only a bound on the whole body gives receiveTimeout here.
    HttpError e = runExpectingError(client->download(std::string("/files/") + file, dir / file, o));
    EXPECT_EQ(e.kind, ErrorKind::receiveTimeout) << e.what();
    // Leaves a slow machine ample room over the 400 ms, yet stays clearly below the 20 s at which
    // the helper gives up.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no file and no part left";
  }
  // An answer whose bytes keep coming takes as long as it takes (0.7 s here).
  EXPECT_EQ(run(client->get("/api/slow", o)).data["ok"], true);
  std::filesystem::remove_all(dir);
}

TEST(HttpClient, RedirectsKeepTheBearerTokenOnlyOnItsOrigin) {
  // Both servers are on the same host, but their ports differ, and the port is part of an origin,
  // so a redirect between them leaves the origin.
  LoopbackServer api;
  LoopbackServer cdn;
  // The target echoes the Authorization header it received, or an empty string without one, so the
  // test sees what really crossed the wire.
  cdn.on("/blob", [](Exchange& x) { x.reply(200, {{"auth", x.header("Authorization").value_or("")}}); });
  api.on("/api/same", [](Exchange& x) {
    x.setHeader("Location", "/api/target");
    x.replyRaw(302, "text/plain", "");
  });
  api.on("/api/target", [](Exchange& x) { x.reply(200, {{"auth", x.header("Authorization").value_or("")}}); });
  api.on("/api/away", [&](Exchange& x) {
    x.setHeader("Location", cdn.baseUrl() + "/blob");
    x.replyRaw(307, "text/plain", "");
  });
  ClientOptions co;
  co.baseUrl = api.baseUrl();
  co.followRedirectsOffOrigin = true;  // a client that allows it at all
  auto client = HttpClient::create(co);
  Options o;
  o.headers.set("Authorization", "Bearer t");
  EXPECT_EQ(run(client->get("/api/same", o)).data["auth"], "Bearer t");
  // The redirect is followed and answered, but the token set by the caller is left out of the
  // request to the other origin.
  EXPECT_EQ(run(client->get("/api/away", o)).data["auth"], "");
  // By default a redirect off the origin is an unusable answer and nothing goes there.
  HttpError e = runExpectingError(clientFor(api)->get("/api/away", o));
  EXPECT_EQ(e.kind, ErrorKind::badResponse);
  // The kind alone would also fit an ordinary error status; the BadAnswer cause tells that the
  // answer itself was refused.
  EXPECT_TRUE(e.errorIs<BadAnswer>());
  EXPECT_EQ(cdn.calls().size(), 1u);  // only the call above that allowed it
}

TEST(HttpClient, RefusesHeadersThatWouldSplitTheRequest) {
  LoopbackServer server;
  auto client = clientFor(server);
  Options o;
  // CR LF ends a header line, so sent as it is this value would put "Injected: yes" on a line of
  // its own. Setting it raises nothing here; the refusal comes when the call is made, before
  // anything reaches the server.
  o.headers.set("X-Bad", "a\r\nInjected: yes");
  HttpError e = runExpectingError(client->get("/x", o));
  EXPECT_EQ(e.kind, ErrorKind::unknown);
  EXPECT_TRUE(server.calls().empty());
}
