// socketio_bench [messages=5000]
//   1. acknowledged round trips, one at a time: mean and p99 latency;
//   2. events bounced by the server, 64 in flight: messages per second;
//   3. resident memory before and after 100 connect/disconnect cycles.
// Run with SORVANI_SOURCE_DIR set (the echo server lives in tests/socketio).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "socketio/node_server.h"
#include "sorvani/async/run.h"
#include "sorvani/socketio/socket.h"

using namespace sorvani;
using namespace sorvani::socketio;
using Clock = std::chrono::steady_clock;

namespace {

// Skips the six characters of the label, and atol then passes over the padding and stops at the
// unit. The result is 0 if no such line is found.
long rssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Offers a single transport, so the figures belong to the one the caller named, and returns after
// connectAsync has been run to its end.
std::shared_ptr<Socket> open(const std::string& url, Transport t) {
  Options o;
  o.transports = {t};
  o.autoConnect = false;
  o.reconnection = false;
  auto s = Socket::create(url, o);
  async::runUntilDone(s->connectAsync());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 5000;
  testing::EchoServer server;
  for (Transport t : {Transport::websocket, Transport::polling}) {
    const char* name = t == Transport::websocket ? "websocket" : "polling";
    auto s = open(server.url("/echo"), t);
    std::vector<double> us;
    // With the default of 5000 this makes 1000 round trips over websocket and 250 over polling.
    int rounds = t == Transport::websocket ? n / 5 : n / 20;
    for (int i = 0; i < rounds; ++i) {
      auto start = Clock::now();
      async::runUntilDone(s->emitWithAck("echo", {Json(i)}));
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    double mean = 0;
    for (double v : us) mean += v;
    mean /= us.size();
    // Relies on the sort above: of 1000 samples the p99 is the one at index 990.
    std::printf("%-9s ack round trip: mean %.0f us, p99 %.0f us (%d)\n", name, mean, us[us.size() * 99 / 100], rounds);

    int got = 0, sent = 0;
    int total = t == Transport::websocket ? n : n / 5;
    auto sub = s->on("bounce", [&](const Event&) { ++got; });
    auto start = Clock::now();
    // The predicate also does the sending: each check tops up to 64 unanswered events. With 200
    // sent and 150 back, it sends 14 more.
    async::runUntil(
        [&] {
          while (sent < total && sent - got < 64) s->emit("bounce", {Json(sent++)});
          return got >= total;
        },
        std::chrono::seconds(120));
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-9s bounced events: %.0f messages/s (%d of %d)\n", name, got / secs, got, total);
    s->dispose();
  }
  // Five uncounted cycles, so that memory taken once by early connections is already in the first
  // reading.
  for (int i = 0; i < 5; ++i) open(server.url("/echo"), Transport::websocket)->dispose();
  // The predicate never holds, so the loop turns for the full 300 ms and can finish what the
  // disposals left.
  async::runUntil([] { return false; }, std::chrono::milliseconds(300));
  long before = rssKb();
  for (int i = 0; i < 100; ++i) open(server.url("/echo"), Transport::websocket)->dispose();
  async::runUntil([] { return false; }, std::chrono::milliseconds(500));
  long after = rssKb();
  std::printf("100 connect/disconnect cycles: RSS %ld kB -> %ld kB (%+ld kB)\n", before, after, after - before);
  return 0;
}
