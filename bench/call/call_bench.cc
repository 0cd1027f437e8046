// call_bench [--rounds 20] [--seconds 300]
//   1. `rounds` calls between two peer processes relayed by the dev back end, each side timed
//      from its startCall to the remote stream with audio and video, and to the other's video
//      frames and 440 Hz tone flowing (to meet: 5 s): p50 and p95 over both sides;
//      then resident size, malloc'd memory, descriptors and threads of each process after the
//      first and after the last of those calls;
//   2. one 640x480 call held `seconds`: CPU of each peer process (% of one core), its resident
//      memory at the start, the peak and the end, and the video frames it received per second.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "speaking_peer/two_process_driver.h"
#include "support/dev_backend.h"

using namespace sorvani::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Handed to each peer as 20000 ms. This side waits 30 s longer for call lines, 50 s in all, so a
// line sent just at the peer's own limit still arrives.
constexpr auto kWait = 20s;

// Nearest-rank percentile over a sorted copy, so the caller's samples keep their order. With 40
// samples, p 0.95 gives ceil(38) - 1 = index 37, the 38th smallest, and p 1.0 gives the maximum.
// No samples give 0, which the report then prints as 0 ms.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::max(0.0, std::ceil(p * static_cast<double>(v.size())) - 1));
  return v[std::min(i, v.size() - 1)];
}

std::unique_ptr<PeerProcess> start(DevBackend& backend, const std::string& email, const std::string& password) {
  auto p = std::make_unique<PeerProcess>(std::vector<std::string>{SORVANI_TWO_PROCESS_PEER, backend.baseUrl(), email,
                                                                  password, std::to_string(kWait.count() * 1000)});
  if (p->next({"ready"}, 30s).value_or("") != "ready") throw std::runtime_error("peer did not start");
  return p;
}

// For answers the run cannot go on without: silence or a line beginning with "error" throws, and
// main has no handler, so the benchmark ends there.
std::map<std::string, std::string> need(PeerProcess& p, const std::vector<std::string>& words) {
  auto line = p.next(words, kWait + 30s);
  if (!line || line->rfind("error", 0) == 0) throw std::runtime_error("peer: " + line.value_or("<nothing>"));
  return fieldsOf(*line);
}

// Index 0 is the host, 1 the guest. One side that does not flow makes the whole call not ok.
struct Call {
  std::map<std::string, std::string> remote[2], flowing[2];
  bool ok = true;
};

// The host must open the room first, because the guest joins with the code from the host's answer.
Call call(PeerProcess& host, PeerProcess& guest) {
  Call c;
  host.send("host");
  auto room = need(host, {"room"});
  guest.send("guest " + room["code"]);
  PeerProcess* sides[2] = {&host, &guest};
  // The sides are read one after the other, but the times come from the "ms" field in each peer's
  // own line, so waiting for the host does not lengthen the guest's figure.
  for (int i = 0; i < 2; ++i) {
    auto line = sides[i]->next({"remote", "stalled"}, kWait + 30s).value_or("<nothing>");
    c.remote[i] = fieldsOf(line);
    // A side that stalled before its remote stream sends no second line to wait for: its first
    // line stays in place and fails the prefix test below. Using next instead of need lets a stall
    // count as a failed call and the rounds go on.
    if (line.rfind("remote", 0) == 0) line = sides[i]->next({"flowing", "stalled"}, kWait + 30s).value_or("<nothing>");
    c.ok = c.ok && line.rfind("flowing", 0) == 0;
    c.flowing[i] = fieldsOf(line);
  }
  return c;
}

// Returns once both peers have confirmed, so the next call or probe does not overlap this one.
void leave(PeerProcess& host, PeerProcess& guest) {
  for (PeerProcess* p : {&guest, &host}) {
    p->send("leave");
    need(*p, {"left"});
  }
}

std::map<std::string, std::string> probe(PeerProcess& p) {
  p.send("probe");
  return need(p, {"probe"});
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20, seconds = 300;
  // Options are read in pairs: a last option without its value is ignored, and so is an unknown
  // pair.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
  }
  DevBackend backend;
  // The guest's account has to exist before its process starts and signs in.
  backend.post("/__dev/users", {{"email", "lena@sorvani.test"},
                                {"password", "Lena1234!"},
                                {"firstName", "Lena"},
                                {"lastName", "Ost"},
                                {"emailVerified", true}});
  auto host = start(backend, "demo@sorvani.test", "Demo1234!");
  auto guest = start(backend, "lena@sorvani.test", "Lena1234!");

  std::vector<double> remoteMs, flowingMs;
  int failed = 0, over5s = 0;
  std::map<std::string, std::string> afterFirst[2], afterLast[2];
  // The same two processes serve all rounds, so memory, descriptors or threads kept after a call
  // add up between the first and last probe.
  for (int r = 0; r < rounds; ++r) {
    Call c = call(*host, *guest);
    failed += !c.ok;
    for (int i = 0; i < 2; ++i) {
      remoteMs.push_back(number(c.remote[i], "ms"));
      // A call that failed on one side adds neither side here: with 20 rounds and one failure, 38
      // values stand against 40 in remoteMs.
      if (c.ok) flowingMs.push_back(number(c.flowing[i], "ms"));
      over5s += number(c.flowing[i], "ms") > 5000;
    }
    leave(*host, *guest);
    // Probed after leaving, so the figures show what a finished call leaves behind, not what a
    // running one uses.
    if (r == 0) afterFirst[0] = probe(*host), afterFirst[1] = probe(*guest);
    if (r == rounds - 1) afterLast[0] = probe(*host), afterLast[1] = probe(*guest);
  }
  std::printf("calls: %d (%d did not flow), sides measured: %zu\n", rounds, failed, remoteMs.size());
  std::printf("startCall -> remote stream (audio+video): p50 %.0f ms  p95 %.0f ms  max %.0f ms\n",
              percentile(remoteMs, 0.5), percentile(remoteMs, 0.95), percentile(remoteMs, 1.0));
  std::printf("startCall -> video frames and tone flowing: p50 %.0f ms  p95 %.0f ms  max %.0f ms  (over 5 s: %d)\n",
              percentile(flowingMs, 0.5), percentile(flowingMs, 0.95), percentile(flowingMs, 1.0), over5s);

  for (int i = 0; i < 2 && rounds > 1; ++i)
    std::printf(
        "%s after call 1 -> after call %d: RSS %.1f -> %.1f MB, malloc in use %.1f -> %.1f MB, fds %s -> %s, "
        "threads %s -> %s\n",
        i == 0 ? "host " : "guest", rounds, number(afterFirst[i], "rssKb") / 1024, number(afterLast[i], "rssKb") / 1024,
        number(afterFirst[i], "heapKb") / 1024, number(afterLast[i], "heapKb") / 1024, afterFirst[i]["fds"].c_str(),
        afterLast[i]["fds"].c_str(), afterFirst[i]["threads"].c_str(), afterLast[i]["threads"].c_str());

  if (seconds <= 0) return failed ? 1 : 0;
  Call c = call(*host, *guest);
  if (!c.ok) {
    std::printf("long call did not flow\n");
    return 1;
  }
  PeerProcess* sides[2] = {host.get(), guest.get()};
  std::map<std::string, std::string> first[2], end[2];
  double peak[2] = {0, 0};
  for (int i = 0; i < 2; ++i) first[i] = probe(*sides[i]);
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
    // Steps of 10 s, or one shorter step when the whole hold is shorter. A hold of 25 s therefore
    // lasts about 30 s, which is why the rates below divide by the measured wall time.
    std::this_thread::sleep_for(std::min<std::chrono::seconds>(10s, std::chrono::seconds(seconds)));
    for (int i = 0; i < 2; ++i) peak[i] = std::max(peak[i], number(probe(*sides[i]), "rssKb"));
  }
  for (int i = 0; i < 2; ++i) end[i] = probe(*sides[i]);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("640x480 call for %.0f s:\n", wall);
  for (int i = 0; i < 2; ++i) {
    // Example: 45000 ms of CPU over 300 s is 45 / 300, or 15 %.
    double cpu = (number(end[i], "cpuMs") - number(first[i], "cpuMs")) / 1000.0 / wall * 100.0;
    double fps = (number(end[i], "frames") - number(first[i], "frames")) / wall;
    // The first and last probes count too, so the printed peak is never below the start or end
    // value.
    peak[i] = std::max({peak[i], number(end[i], "rssKb"), number(first[i], "rssKb")});
    std::printf(
        "  %s: CPU %.1f%% of one core, RSS start %.1f MB peak %.1f MB end %.1f MB, %.1f frames/s in, "
        "tone %s dBFS\n",
        i == 0 ? "host " : "guest", cpu, number(first[i], "rssKb") / 1024, peak[i] / 1024,
        number(end[i], "rssKb") / 1024, fps, end[i]["toneDb"].c_str());
  }
  leave(*host, *guest);
  return failed ? 1 : 0;
}
