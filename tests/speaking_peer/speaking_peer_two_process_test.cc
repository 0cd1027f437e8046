// A real call between two processes on loopback: each runs its own room services and WebRTC
// plugin with test sources (tests/speaking_peer/two_process_peer.cc), relayed by
// tools/dev-backend. Each must see the other's video frames and hear the other's 440 Hz tone,
// measured by a Goertzel filter on the decoded samples; twenty calls left and joined again
// must not leave descriptors, threads or memory behind in either process.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <thread>

#include "speaking_peer/two_process_driver.h"
#include "support/dev_backend.h"
#include "support/time_scale.h"

namespace sorvani::testing {
namespace {

using namespace std::chrono_literals;

// How long a call may take to flow before the peer gives up: the figure to meet is 5 s
// (bench/call measures it); this only has to hold on a loaded machine.
std::chrono::milliseconds callWait() { return 20s * timeScale(); }

class TwoProcessCall : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_unique<DevBackend>();
    backend->post("/__dev/users", {{"email", "lena@sorvani.test"},
                                   {"password", "Lena1234!"},
                                   {"firstName", "Lena"},
                                   {"lastName", "Ost"},
                                   {"emailVerified", true}});
    host = start("demo@sorvani.test", "Demo1234!");
    guest = start("lena@sorvani.test", "Lena1234!");
  }
  void TearDown() override {
    host.reset();
    guest.reset();
    backend.reset();
  }
  std::unique_ptr<PeerProcess> start(const std::string& email, const std::string& password) {
    auto p = std::make_unique<PeerProcess>(std::vector<std::string>{SORVANI_TWO_PROCESS_PEER, backend->baseUrl(), email,
                                                                    password, std::to_string(callWait().count())});
    auto ready = p->next({"ready"}, 30s * timeScale());
    EXPECT_EQ(ready.value_or("<nothing>"), "ready");
    return p;
  }
  // One call: the host opens a room, the guest joins by its code; both report when the
  // other's video and tone arrive. Returns both "flowing" lines (or what came instead).
  std::pair<std::string, std::string> call() {
    backend->del("/__dev/speaking-rooms/events");
    host->send("host");
    auto room = host->next({"room"}, 30s * timeScale());
    if (!room || room->rfind("room ", 0) != 0) return {room.value_or("<no room>"), ""};
    guest->send("guest " + fieldsOf(*room)["code"]);
    auto wait = callWait() + 30s * timeScale();
    auto g = guest->next({"flowing", "stalled"}, wait);
    auto h = host->next({"flowing", "stalled"}, wait);
    return {h.value_or("<nothing>"), g.value_or("<nothing>")};
  }
  void leave() {
    for (PeerProcess* p : {guest.get(), host.get()}) {
      p->send("leave");
      EXPECT_EQ(p->next({"left"}, 30s * timeScale()).value_or("<nothing>"), "left");
    }
  }
  // The events the back end's room channel received since the last call, by sender.
  std::string signalling() {
    std::string out;
    for (const auto& e : backend->get("/__dev/speaking-rooms/events"))
      out += e["event"].get<std::string>() + "(" + e["userId"].dump() + ") ";
    return out;
  }
  std::map<std::string, std::string> probe(PeerProcess& p) {
    p.send("probe");
    return fieldsOf(p.next({"probe"}, 30s * timeScale()).value_or(""));
  }

  std::unique_ptr<DevBackend> backend;
  std::unique_ptr<PeerProcess> host, guest;
};

TEST_F(TwoProcessCall, EachSeesTheOthersVideoAndHearsTheOthersTone) {
  auto [h, g] = call();
  std::cout << "host: " << h << "\nguest: " << g << "\n";
  for (const std::string& line : {h, g}) {
    SCOPED_TRACE(line + "\nsignalling: " + signalling());
    ASSERT_EQ(line.rfind("flowing ", 0), 0u);
    auto f = fieldsOf(line);
    EXPECT_GT(number(f, "frames"), 10);
    // The sine leaves at 0.3 of full scale: -13.5 dBFS RMS at 440 Hz, and nearly all of the
    // signal's power; 1 kHz carries nothing of it.
    EXPECT_NEAR(number(f, "toneDb"), -13.5, 6.0);
    EXPECT_GT(number(f, "share"), 0.8);
    EXPECT_LT(number(f, "offDb"), number(f, "toneDb") - 30);
  }
  // Still flowing a moment later: the frame count goes on.
  double before = number(probe(*host), "frames");
  bool more = false;
  for (auto until = std::chrono::steady_clock::now() + 10s * timeScale();
       !more && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(200ms);
    more = number(probe(*host), "frames") > before;
  }
  EXPECT_TRUE(more);
  leave();
}

// The guest is in the room (and the host, told so, sends its offer) while its request for the
// ICE servers is still slow: the offer and the first candidates arrive before its media is
// ready and must be kept until it is, or the call stays silent.
TEST_F(TwoProcessCall, OfferWhileTheGuestStillFetchesIceServersIsNotLost) {
  host->send("host");
  auto room = host->next({"room"}, 30s * timeScale());
  ASSERT_TRUE(room && room->rfind("room ", 0) == 0) << room.value_or("<nothing>");
  // The first asking for the ICE servers after this is the guest's.
  backend->fault({{"path", "/api/speaking/rooms/ice-servers"}, {"method", "GET"}, {"delayMs", 2000}, {"times", 1}});
  guest->send("guest " + fieldsOf(*room)["code"]);
  auto wait = callWait() + 30s * timeScale();
  auto g = guest->next({"flowing", "stalled"}, wait).value_or("<nothing>");
  auto h = host->next({"flowing", "stalled"}, wait).value_or("<nothing>");
  EXPECT_EQ(g.rfind("flowing ", 0), 0u) << g;
  EXPECT_EQ(h.rfind("flowing ", 0), 0u) << h << "\nsignalling: " << signalling();
  leave();
}

TEST_F(TwoProcessCall, TwentyCallsLeftAndJoinedAgainLeaveNothingBehind) {
  // By the fifth call what a process holds has settled: the HTTP pool has its connections to
  // the back end, GStreamer its registry and caches. Memory is what malloc has handed out and
  // not had back, and the resident size. The resident size steps between levels about 13 MB
  // apart from one call to the next (buffers and pools of GStreamer's threads), without a trend:
  // the highest of the last five calls must stay within 16 MB of the highest of the five after
  // settling, where one arena per call thread added about 5 MB a call (75 MB over the fifteen).
  constexpr int kRounds = 20, kSettled = 5, kWindow = 5;
  std::map<std::string, std::string> base[2], last[2];
  double rssTopFirst[2] = {0, 0}, rssTopLast[2] = {0, 0};
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto [h, g] = call();
    ASSERT_TRUE(h.rfind("flowing ", 0) == 0 && g.rfind("flowing ", 0) == 0)
        << "host: " << h << "\nguest: " << g << "\nsignalling: " << signalling();
    leave();
    std::map<std::string, std::string> now[2] = {probe(*host), probe(*guest)};
    std::cout << "after call " << round << ":";
    for (int i = 0; i < 2; ++i)
      std::cout << (i ? ", guest" : " host") << " fds=" << now[i]["fds"] << " (" << now[i]["backendFds"]
                << " to the back end) threads=" << now[i]["threads"] << " heapKb=" << now[i]["heapKb"]
                << " rssKb=" << now[i]["rssKb"];
    std::cout << "\n";
    for (int i = 0; i < 2; ++i) {
      const double rss = number(now[i], "rssKb");
      if (round >= kSettled && round < kSettled + kWindow) rssTopFirst[i] = std::max(rssTopFirst[i], rss);
      if (round > kRounds - kWindow) rssTopLast[i] = std::max(rssTopLast[i], rss);
    }
    if (round == kSettled) base[0] = now[0], base[1] = now[1];
    if (round == kRounds) last[0] = now[0], last[1] = now[1];
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "host" : "guest");
    // Every descriptor but the pooled HTTP connections: the call's sockets, pipes, eventfds.
    EXPECT_LE(number(last[i], "fds") - number(last[i], "backendFds"),
              number(base[i], "fds") - number(base[i], "backendFds"));
    // The HTTP client keeps at most 16 connections to a host; the room channel has its own.
    EXPECT_LE(number(last[i], "backendFds"), 16 + 2);
    // Idle pool threads of GStreamer and GLib come and go by one or two.
    EXPECT_LE(number(last[i], "threads"), number(base[i], "threads") + 2);
    EXPECT_LE(number(last[i], "heapKb"), number(base[i], "heapKb") + 4 * 1024);
    // With the arenas capped as the app caps them, what the process holds settles too.
    EXPECT_LE(rssTopLast[i], rssTopFirst[i] + 16 * 1024);
  }
}

}  // namespace
}  // namespace sorvani::testing
