// The Socket.IO client against the real socket.io server of tools/dev-backend (Node), and
// its packet codec on its own.

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "socketio/node_server.h"
#include "sorvani/async/run.h"
#include "sorvani/socketio/socket.h"
#include "support/dev_backend.h"
#include "support/hostile_server.h"

using namespace sorvani;
using namespace sorvani::socketio;
using namespace std::chrono_literals;
using sorvani::testing::DevBackend;
using sorvani::testing::EchoServer;
using sorvani::testing::HostileSocketIoServer;
using sorvani::testing::SocketIoHostility;

namespace {

// ---- codec ----

TEST(SocketIoCodec, DecodesPacketsOfEveryKind) {
  // An empty id means that the text has no digits between the namespace and the data. A null data
  // means that the packet must carry no data at all, which differs from the empty array "[]" of
  // the ack case.
  struct Case {
    const char* text;
    PacketType type;
    const char* nsp;
    std::optional<long long> id;
    const char* data;  // JSON or nullptr
  };
  const Case cases[] = {
      {"0", PacketType::connect, "/", {}, nullptr},
      {"0/writing,{\"token\":\"x\"}", PacketType::connect, "/writing", {}, R"({"token":"x"})"},
      {"1/writing,", PacketType::disconnect, "/writing", {}, nullptr},
      {"2[\"hello\",1]", PacketType::event, "/", {}, R"(["hello",1])"},
      {"2/chat,12[\"a\",{\"b\":[1]}]", PacketType::event, "/chat", 12, R"(["a",{"b":[1]}])"},
      {"3/chat,12[]", PacketType::ack, "/chat", 12, "[]"},
      {"4/writing,{\"message\":\"no\"}", PacketType::connectError, "/writing", {}, R"({"message":"no"})"},
      {"51-[\"f\",{\"_placeholder\":true,\"num\":0}]",
       PacketType::binaryEvent,
       "/",
       {},
       R"(["f",{"_placeholder":true,"num":0}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Packet p = decodePacket(c.text);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.nsp, c.nsp);
    EXPECT_EQ(p.id, c.id);
    if (c.data) {
      ASSERT_TRUE(p.data.has_value());
      EXPECT_EQ(*p.data, Json::parse(c.data));
    } else {
      EXPECT_FALSE(p.data.has_value());
    }
    // The round trip compares decoded packets rather than texts, so another spelling of the same
    // packet would pass too. The binary event is only decoded.
    if (p.type != PacketType::binaryEvent) {
      EXPECT_EQ(decodePacket(encodePacket(p)), p);
    }
  }
}

TEST(SocketIoCodec, RefusesMalformedPackets) {
  const char* bad[] = {
      "",                                   // nothing
      "7",                                  // unknown type
      "2",                                  // event without data
      "2[]",                                // event without a name
      "2[1,2]",                             // name is not text
      "2{\"a\":1}",                         // event data is not an array
      "3/x,[1]",                            // ack without id
      "0[1]",                               // connect data not an object
      "1/x,{}",                             // disconnect with data
      "4/x,",                               // connect error without data
      "2[\"a\",",                           // truncated JSON
      "2/x,1234567890123456789012[\"a\"]",  // absurd ack id
      "5[\"a\"]",                           // binary without count
  };
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_THROW(decodePacket(t), ProtocolError);
  }
}

TEST(SocketIoCodec, DepthLimitStopsDeepNesting) {
  // The event array plus 100 inner arrays make 101 levels: too many for a limit of 64, within a
  // limit of 200. The same text is used for both, so only the limit can decide the outcome.
  std::string deep = "2[\"e\"," + std::string(100, '[') + std::string(100, ']') + "]";
  EXPECT_THROW(decodePacket(deep, 64), ProtocolError);
  EXPECT_NO_THROW(decodePacket(deep, 200));
  std::string objects = "{\"a\":";
  std::string nested;
  // Seventy nested objects around the number 1 check that objects count towards the depth as
  // arrays do, this time through the JSON parser directly, without a packet type in front.
  for (int i = 0; i < 70; ++i) nested += objects;
  nested += "1" + std::string(70, '}');
  EXPECT_THROW(parseJsonLimited(nested, 64), ProtocolError);
}

TEST(EngineIoCodec, PayloadsAndHandshake) {
  // The literals are split after each \x1e because a hex escape takes in all hex digits that
  // follow: "\x1e2" would be read as one escape, not as the separator and then a ping.
  auto packets = decodePayload(
      "4hello\x1e"
      "2\x1e"
      "6");
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0], (EnginePacket{EngineType::message, "hello"}));
  EXPECT_EQ(packets[1].type, EngineType::ping);
  EXPECT_EQ(encodePayload(packets),
            "4hello\x1e"
            "2\x1e"
            "6");
  EXPECT_THROW(decodePayload(""), ProtocolError);
  EXPECT_THROW(decodePayload("4a\x1e"), ProtocolError);  // empty trailing packet
  EXPECT_THROW(decodeEngine("bAQI="), ProtocolError);
  EXPECT_THROW(decodeEngine("9"), ProtocolError);

  auto h = parseHandshake(
      R"({"sid":"abc","upgrades":["websocket"],"pingInterval":300,"pingTimeout":200,"maxPayload":1000})");
  EXPECT_EQ(h.sid, "abc");
  EXPECT_EQ(h.upgrades, std::vector<std::string>{"websocket"});
  EXPECT_EQ(h.pingInterval, 300);
  EXPECT_EQ(h.pingTimeout, 200);
  // Nonsense timings fall back; a huge one is capped.
  auto odd = parseHandshake(R"({"sid":"s","pingInterval":-5,"pingTimeout":99999999999})");
  EXPECT_EQ(odd.pingInterval, 25000);
  EXPECT_EQ(odd.pingTimeout, kMaxPingMs);
  // What a handshake may ask for stays within what real servers use.
  auto greedy = parseHandshake(R"({"sid":"s","pingInterval":86400000,"pingTimeout":3600000,"maxPayload":1e12})");
  EXPECT_EQ(greedy.pingInterval, kMaxPingMs);
  EXPECT_EQ(greedy.pingTimeout, kMaxPingMs);
  EXPECT_EQ(greedy.maxPayload, 1000000u);  // not an integer: the default
  // The same size as 1e12 above, but written as an integer: it counts as a valid request and is
  // cut to the cap instead of being replaced by the default.
  auto wide = parseHandshake(R"({"sid":"s","maxPayload":1000000000000})");
  EXPECT_EQ(wide.maxPayload, static_cast<std::size_t>(kMaxPayloadCap));
  EXPECT_THROW(parseHandshake(R"({"upgrades":[]})"), ProtocolError);
  EXPECT_THROW(parseHandshake("[]"), ProtocolError);
}

// ---- against the server ----

Options wsOnly() {
  Options o;
  o.transports = {Transport::websocket};
  // With no automatic connect a test can register its handlers first, and with no reconnection a
  // failed attempt is final. Tests that need other behaviour change single fields of the result.
  o.autoConnect = false;
  o.reconnection = false;
  o.connectTimeout = 5s;
  return o;
}

std::string signIn(DevBackend& be) {
  auto r = be.request("POST", "/api/auth/login", Json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}});
  // The ASSERT macros work only in functions returning void, so this helper throws, which gtest
  // reports as a failure of the calling test.
  if (r.status != 200) throw std::runtime_error("sign-in failed");
  return r.body.at("accessToken").get<std::string>();
}

// The count includes ".", ".." and the descriptor that opendir itself holds, so it is three too
// high. That cancels out when two results are compared, which is the only use for it.
int openFds() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST(SocketIoClient, WebsocketOnlyToWritingWithTheTokenTheServerChecks) {
  DevBackend be;
  std::string token = signIn(be);
  auto o = wsOnly();
  o.auth = [token] { return Json{{"token", token}}; };
  auto s = Socket::create(be.baseUrl() + "/writing", o);
  async::runUntilDone(s->connectAsync(), 10s);
  EXPECT_TRUE(s->connected());
  EXPECT_EQ(s->transportName(), "websocket");
  EXPECT_FALSE(s->id().empty());
  // Asks the server for its own view: exactly one socket is connected, and the token it presented
  // is the one from the sign-in.
  auto seen = be.get("/__dev/writing/sockets");
  EXPECT_EQ(seen["connected"], 1);
  EXPECT_EQ(seen["tokens"], Json::array({token}));

  // A token the server does not know is refused with its reason.
  auto bad = wsOnly();
  bad.auth = [] { return Json{{"token", "nope"}}; };
  auto refused = Socket::create(be.baseUrl() + "/writing", bad);
  EXPECT_THROW(async::runUntilDone(refused->connectAsync(), 10s), SocketError);

  s->dispose();
  // The server learns of the closed connection some time after dispose() returns, so its count is
  // polled until it falls to zero.
  EXPECT_TRUE(async::runUntil([&] { return be.get("/__dev/writing/sockets")["connected"] == 0; }, 5s));
}

TEST(SocketIoClient, PollingUpgradesToWebsocketAndCarriesAuthEventsAndAcks) {
  EchoServer server;
  Options o;
  o.autoConnect = false;
  o.reconnection = false;
  o.auth = [] { return Json{{"token", "t-1"}, {"extra", 2}}; };
  // The transports are left at their defaults here, so the connection may start with polling and
  // upgrade. The handlers below are registered before connecting, so that an early "welcome" is
  // not missed.
  auto s = Socket::create(server.url("/echo"), o);
  Json welcome;
  std::string upgradedTo;
  auto w = s->on("welcome", [&](const Event& e) { welcome = e.args.at(0); });
  auto u = s->on("upgraded", [&](const Event& e) { upgradedTo = e.args.at(0).get<std::string>(); });
  async::runUntilDone(s->connectAsync(), 10s);
  ASSERT_TRUE(async::runUntil([&] { return !welcome.is_null(); }, 5s));
  EXPECT_EQ(welcome["auth"], (Json{{"token", "t-1"}, {"extra", 2}}));
  EXPECT_EQ(welcome["transport"], "polling");
  ASSERT_TRUE(async::runUntil([&] { return !upgradedTo.empty(); }, 10s));
  EXPECT_EQ(upgradedTo, "websocket");
  // The server's "upgraded" event and the client's own switch need not happen at the same moment,
  // so the client's transport is waited for separately.
  EXPECT_TRUE(async::runUntil([&] { return s->transportName() == "websocket"; }, 5s));

  auto reply = async::runUntilDone(s->emitWithAck("echo", {Json("x"), Json{{"n", 1}}}), 5s);
  EXPECT_EQ(reply, (std::vector<Json>{Json("x"), Json{{"n", 1}}}));
  std::vector<Json> bounced;
  auto b = s->on("bounce", [&](const Event& e) { bounced = e.args; });
  s->emit("bounce", {Json::array({1, 2})});
  ASSERT_TRUE(async::runUntil([&] { return !bounced.empty(); }, 5s));
  EXPECT_EQ(bounced.at(0), Json::array({1, 2}));
}

TEST(SocketIoClient, PollingAloneWorksAndBuffersEmitsUntilConnected) {
  EchoServer server;
  Options o;
  o.transports = {Transport::polling};
  o.autoConnect = false;
  o.reconnection = false;
  auto s = Socket::create(server.url("/echo"), o);
  std::vector<int> got;
  auto b = s->on("bounce", [&](const Event& e) { got.push_back(e.args.at(0).get<int>()); });
  // Each emit is held back while there is no connection. After connect() the three must come back
  // as 0, 1, 2, which shows that the buffer is sent completely and in order.
  for (int i = 0; i < 3; ++i) s->emit("bounce", {i});  // before any connection
  EXPECT_EQ(s->bufferedEmits(), 3u);
  s->connect();
  ASSERT_TRUE(async::runUntil([&] { return got.size() == 3; }, 10s));
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s->transportName(), "polling");
}

TEST(SocketIoClient, ConnectErrorAndServerDisconnectAreReportedAndNotRetried) {
  EchoServer server;
  auto o = wsOnly();
  // Reconnection is switched on so that the zero attempts expected below mean something: a refusal
  // by the server must end the matter even for a client that would otherwise retry.
  o.reconnection = true;
  o.reconnectionDelay = 50ms;
  o.auth = [] { return Json{{"token", "refuse"}}; };
  auto s = Socket::create(server.url("/echo"), o);
  std::vector<ConnectError> errors;
  int attempts = 0;
  auto e = s->onConnectError([&](const ConnectError& c) { errors.push_back(c); });
  auto r = s->onReconnectAttempt([&](int) { ++attempts; });
  s->connect();
  ASSERT_TRUE(async::runUntil([&] { return !errors.empty(); }, 5s));
  EXPECT_EQ(errors[0].kind, "server refused");
  EXPECT_EQ(errors[0].message, "refused");
  ASSERT_TRUE(errors[0].data.has_value());
  EXPECT_EQ((*errors[0].data)["reason"], "bad token");
  // A condition that is never true just keeps the loop running for the given time. 400 ms is eight
  // times the reconnection delay of 50 ms, long enough for a retry to show up.
  async::runUntil([] { return false; }, 400ms);
  EXPECT_EQ(attempts, 0);
  EXPECT_EQ(s->state(), State::disconnected);

  auto ok = wsOnly();
  ok.reconnection = true;
  ok.reconnectionDelay = 50ms;
  auto t = Socket::create(server.url("/echo"), ok);
  std::string reason;
  auto d = t->onDisconnect([&](const std::string& why) { reason = why; });
  async::runUntilDone(t->connectAsync(), 5s);
  // The server answers this event by disconnecting the socket. Again reconnection is on, and the
  // 300 ms wait below covers six delays in which a retry could start.
  t->emit("bye");
  ASSERT_TRUE(async::runUntil([&] { return !reason.empty(); }, 5s));
  EXPECT_EQ(reason, "io server disconnect");
  async::runUntil([] { return false; }, 300ms);
  EXPECT_EQ(t->state(), State::disconnected);
}

TEST(SocketIoClient, ConnectTimesOutOnAServerThatNeverAnswers) {
  // A listening socket that is never accepted: TCP completes, nothing is ever said.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the kernel picks a free one at bind; getsockname then reads back which
  // one it was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 16), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);

  for (Transport t : {Transport::websocket, Transport::polling}) {
    auto o = wsOnly();
    o.transports = {t};
    // Much shorter than the 5 s wait below, so the client's own timeout has to end the attempt.
    // Both transports must report it in the same way.
    o.connectTimeout = 400ms;
    auto s = Socket::create("http://127.0.0.1:" + std::to_string(port) + "/writing", o);
    std::vector<ConnectError> errors;
    auto e = s->onConnectError([&](const ConnectError& c) { errors.push_back(c); });
    s->connect();
    ASSERT_TRUE(async::runUntil([&] { return !errors.empty(); }, 5s));
    EXPECT_EQ(errors[0].kind, "timeout");
    EXPECT_EQ(s->state(), State::disconnected);
  }
  close(fd);
}

TEST(SocketIoClient, ReconnectsAfterARestartWithTheSameHandlersAndTheCurrentToken) {
  auto server = std::make_unique<EchoServer>();
  // Read while the first server is running, because the second one must listen on the same port:
  // the client's URL is fixed when the socket is created.
  int port = server->port();
  std::string token = "first";
  Options o;
  o.transports = {Transport::websocket};
  o.autoConnect = false;
  o.reconnectionDelay = 100ms;
  o.reconnectionDelayMax = 400ms;
  // The token is captured by reference, so each time the client asks for its credentials it gets
  // the current value. A copy would send "first" again after the restart.
  o.auth = [&token] { return Json{{"token", token}}; };
  auto s = Socket::create("http://127.0.0.1:" + std::to_string(port) + "/echo", o);
  std::vector<std::string> tokens;
  std::vector<std::string> reasons;
  int connects = 0;
  auto w = s->on("welcome", [&](const Event& e) { tokens.push_back(e.args.at(0)["auth"]["token"]); });
  auto c = s->onConnect([&] { ++connects; });
  auto d = s->onDisconnect([&](const std::string& r) { reasons.push_back(r); });
  s->connect();
  ASSERT_TRUE(async::runUntil([&] { return tokens.size() == 1; }, 10s));

  server->stop();
  // The client must have noticed the loss before the token changes and the server returns; this
  // way the second "welcome" can only come from a new connection.
  ASSERT_TRUE(async::runUntil([&] { return !reasons.empty(); }, 10s));
  token = "second";
  async::runUntil([] { return false; }, 500ms);  // a few refused attempts meanwhile
  // The new server is constructed before the old object is destroyed. That works because stop()
  // has already ended the old process and freed the port, and the old destructor then finds
  // nothing left to stop.
  server = std::make_unique<EchoServer>(port);
  ASSERT_TRUE(async::runUntil([&] { return tokens.size() == 2; }, 15s));
  EXPECT_EQ(tokens, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(connects, 2);
  EXPECT_TRUE(s->connected());
  auto reply = async::runUntilDone(s->emitWithAck("echo", {Json("again")}), 5s);
  EXPECT_EQ(reply.at(0), "again");
}

TEST(SocketIoClient, ConnectDisconnectCyclesLeaveNoFileDescriptorsBehind) {
  EchoServer server;
  auto cycle = [&](Transport t) {
    auto o = wsOnly();
    o.transports = {t};
    // Polling stays first in the list with websocket after it, so this cycle can begin an upgrade,
    // and dispose() may come while that is still under way.
    if (t == Transport::polling) o.transports.push_back(Transport::websocket);
    auto s = Socket::create(server.url("/echo"), o);
    async::runUntilDone(s->connectAsync(), 5s);
    s->dispose();
  };
  cycle(Transport::websocket);  // first use loads what stays loaded
  cycle(Transport::polling);
  async::runUntil([] { return false; }, 300ms);
  int before = openFds();
  // Odd rounds use polling and even rounds websocket, 25 of each. A single descriptor lost per
  // round would put the count 50 above the level measured after the two warm-up cycles.
  for (int i = 0; i < 50; ++i) cycle(i % 2 ? Transport::polling : Transport::websocket);
  // Descriptors may be closed in later turns of the loop, so the count gets time to settle. The
  // result is ignored because the next line checks the same condition and prints both numbers.
  async::runUntil([&] { return openFds() <= before; }, 5s);
  EXPECT_LE(openFds(), before);
}

// The second field of statm is the resident size in pages. With pages of 4096 bytes, 1000 pages
// give 1000 * 4 = 4000 KB. The result is 0 if the file cannot be read.
long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A poll answer that never ends and a WebSocket message that never ends: the client stops
// reading at its limit with a protocol error, its memory stays small and its main loop keeps
// turning all along (a 20 ms timer is never held up for a second).
TEST(SocketIoClient, AnswersWithoutEndEndInAProtocolErrorWithinBoundedMemory) {
  for (SocketIoHostility kind : {SocketIoHostility::endlessPoll, SocketIoHostility::endlessMessage}) {
    SCOPED_TRACE(kind == SocketIoHostility::endlessPoll ? "endless poll" : "endless fragmented message");
    HostileSocketIoServer server(kind);
    auto o = wsOnly();
    o.transports = {kind == SocketIoHostility::endlessPoll ? Transport::polling : Transport::websocket};
    // Longer than the 20 s wait below, so a connect timeout cannot end the attempt in place of the
    // protocol error.
    o.connectTimeout = 60s;
    auto s = Socket::create(server.url("/writing"), o);
    std::vector<ConnectError> errors;
    auto e = s->onConnectError([&](const ConnectError& c) { errors.push_back(c); });

    const long before = residentKb();
    // Filled in by the timer on the main loop. A blocked loop delays the tick, and the delay shows
    // as a gap in microseconds: a stall of 1.5 s records at least 1500000, above the limit of
    // G_USEC_PER_SEC.
    struct Watch {
      gint64 last = g_get_monotonic_time();
      gint64 longestGap = 0;
      long peakKb = 0;
    } watch;
    watch.peakKb = before;
    guint timer = g_timeout_add(
        20,
        [](gpointer p) -> gboolean {
          auto* w = static_cast<Watch*>(p);
          gint64 now = g_get_monotonic_time();
          w->longestGap = std::max(w->longestGap, now - w->last);
          w->last = now;
          w->peakKb = std::max(w->peakKb, residentKb());
          return G_SOURCE_CONTINUE;
        },
        &watch);
    s->connect();
    bool ended = async::runUntil([&] { return !errors.empty(); }, 20s);
    // The timer holds a pointer to the local watch, so it has to go before the ASSERT below, which
    // may leave the function.
    g_source_remove(timer);
    // The stretch since the last tick and the memory at the end count as well.
    watch.longestGap = std::max(watch.longestGap, g_get_monotonic_time() - watch.last);
    watch.peakKb = std::max(watch.peakKb, residentKb());
    ASSERT_TRUE(ended);
    EXPECT_EQ(errors[0].message, "protocol error");
    // The server sent up to the limit: the client refuses the frame that would pass it, so
    // what it took may stop a frame short of the limit itself.
    EXPECT_GT(server.bytesSent(), 900000u);
    // Both sides are in KB, so memory may grow by less than 64 MB over the level before the
    // connection.
    EXPECT_LT(watch.peakKb - before, 64 * 1024);
    EXPECT_LT(watch.longestGap, G_USEC_PER_SEC);
    s->dispose();
  }
}

// Frames a server must not send end the connection with a protocol error; a message in
// fragments with a ping between them is put together and answered.
TEST(SocketIoClient, BrokenWebSocketFramesEndInAProtocolError) {
  using F = HostileSocketIoServer;
  std::string bigHeader = F::frame(true, 1, "");
  bigHeader[1] = 127;  // a length of 2^40 that never comes
  // The explicit count of 8 is needed because the literal begins with a zero byte, where a plain C
  // string would end. The length is in network order, so the 1 in the third byte stands for 2^40.
  bigHeader += std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8);
  struct Case {
    const char* what;
    std::string frames;
    bool connects;
  };
  // The first two arguments of frame are the final flag and the opcode: 0 continues a message, 1
  // is text, 2 binary, 9 a ping. The byte 0xc1 is a final text frame, 0x81, with the reserved bit
  // 0x40 added. In the last case the pieces join to 40{"sid":"n"}, a connect packet that gives the
  // socket the id "n".
  const Case cases[] = {
      {"a masked frame", F::frame(true, 1, "40", true), false},
      {"a reserved bit", std::string(1, '\xc1') + F::frame(true, 1, "40").substr(1), false},
      {"a ping in fragments", F::frame(false, 9, "p"), false},
      {"a continuation without a start", F::frame(true, 0, "40"), false},
      {"a text that is no UTF-8", F::frame(true, 1, "42[\"e\",\"\xff\"]"), false},
      {"a binary message", F::frame(true, 2, "40"), false},
      {"a frame longer than any message", bigHeader, false},
      {"fragments around a ping",
       F::frame(false, 1, "40{\"sid\"") + F::frame(true, 9, "p") + F::frame(true, 0, ":\"n\"}"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostileSocketIoServer server(SocketIoHostility::framesAfterOpen, c.frames);
    auto s = Socket::create(server.url("/"), wsOnly());
    std::vector<ConnectError> errors;
    auto e = s->onConnectError([&](const ConnectError& err) { errors.push_back(err); });
    s->connect();
    // Waits for either outcome, so a connection that should have been refused fails at the next
    // check instead of using up the whole 5 s.
    ASSERT_TRUE(async::runUntil([&] { return s->connected() || !errors.empty(); }, 5s));
    EXPECT_EQ(s->connected(), c.connects);
    if (!c.connects) EXPECT_EQ(errors.at(0).message, "protocol error");
    else EXPECT_EQ(s->id(), "n");
    s->dispose();
  }
}

TEST(SocketIoClient, DisposeDuringConnectAndDropsHandlers) {
  EchoServer server;
  auto o = wsOnly();
  auto s = Socket::create(server.url("/echo"), o);
  int welcomes = 0;
  auto w = s->on("welcome", [&](const Event&) { ++welcomes; });
  s->connect();
  // No loop turn lies between the two calls, so the attempt is still under way when the socket is
  // disposed. The 300 ms that follow give a late answer the chance to reach the handler, which
  // must not run.
  s->dispose();
  async::runUntil([] { return false; }, 300ms);
  EXPECT_EQ(welcomes, 0);
  EXPECT_EQ(s->state(), State::disposed);
  s->connect();  // does nothing after dispose
  EXPECT_EQ(s->state(), State::disposed);
  // A request for an ack on a disposed socket must fail with an error, since no answer can arrive
  // any more.
  EXPECT_THROW(async::runUntilDone(s->emitWithAck("echo", {}), 2s), SocketError);
}

}  // namespace
