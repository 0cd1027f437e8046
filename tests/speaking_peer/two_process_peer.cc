// One learner of a peer call as a process of its own: signed in to the dev back end, with its
// own room services (room channel, signalling, call media over the WebRTC plugin with test
// sources). A driver (the two-process test, the call bench) steers it line by line on stdin
// and reads what it reports on stdout.
//   two_process_peer <back-end URL> <email> <password> <wait ms>
// Commands, one a line:
//   host          create a room, join it as host, print "room code=… id=…" once the server has the
//                 host in it; start the call once the guest is in
//   guest <code>  join the room and start the call as guest
//   leave         end the call and leave the room; prints "left"
//   probe         prints "probe fds=… backendFds=… threads=… rssKb=… heapKb=… cpuMs=… frames=…
//                 toneDb=… share=…"
//   quit          (or end of input) ends the process
// After host/guest it prints "remote ms=…" once the other's stream has audio and video, then
// "flowing ms=… frames=… toneDb=… share=…" once video frames arrive and the other's 440 Hz
// tone is heard, each counted from the start of the call; "stalled …" when the wait ran out.
// A failure prints "error …".
//
// The tone is measured here, not taken from the plugin's statistics: every remote audio
// branch's level element gets a probe that runs a Goertzel filter at 440 Hz (and at 1 kHz,
// where nothing should be) over the decoded samples.

#include <dirent.h>
#include <glib-unix.h>
#include <malloc.h>
#include <gst/gst.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>

#include "e2e/headless_peer.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kToneHz = 440.0;
constexpr double kOffHz = 1000.0;

// Goertzel power of one block at `hz`, as the RMS of that component.
double goertzelRms(const std::vector<double>& x, double rate, double hz) {
  const double w = 2.0 * M_PI * hz / rate, coeff = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    double s0 = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  double amplitude = 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(x.size());
  return amplitude / std::sqrt(2.0);
}

double db(double rms) { return rms > 0 ? 20.0 * std::log10(rms) : -200.0; }

// Written by the streaming thread of the remote audio, read on the main loop.
struct Tone {
  std::mutex m;
  std::vector<double> block;  // first channel of the samples not yet measured
  long blocks = 0;            // measured since the last reset
  double toneRms = 0, offRms = 0, totalRms = 0;

  void reset() {
    std::lock_guard l(m);
    block.clear();
    blocks = 0;
    toneRms = offRms = totalRms = 0;
  }
  void feed(const double* first, size_t frames, int channels, double rate) {
    std::lock_guard l(m);
    const size_t blockSize = static_cast<size_t>(rate / 10);  // 100 ms: 440 Hz falls on a bin
    for (size_t i = 0; i < frames; ++i) {
      block.push_back(first[i * channels]);
      if (block.size() < blockSize) continue;
      double sum = 0;
      for (double v : block) sum += v * v;
      totalRms = std::sqrt(sum / block.size());
      toneRms = goertzelRms(block, rate, kToneHz);
      offRms = goertzelRms(block, rate, kOffHz);
      ++blocks;
      block.clear();
    }
  }
};
Tone gTone;

GstPadProbeReturn onAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!buffer || !caps) {
    if (caps) gst_caps_unref(caps);
    return GST_PAD_PROBE_OK;
  }
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  int rate = 0, channels = 1;
  gst_structure_get_int(s, "rate", &rate);
  gst_structure_get_int(s, "channels", &channels);
  std::string format = gst_structure_get_string(s, "format") ? gst_structure_get_string(s, "format") : "";
  gst_caps_unref(caps);
  if (rate <= 0 || channels <= 0) return GST_PAD_PROBE_OK;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
  std::vector<double> samples;
  if (format == "S16LE") {
    samples.resize(map.size / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      int16_t v;
      memcpy(&v, map.data + 2 * i, 2);
      samples[i] = v / 32768.0;
    }
  } else if (format == "F32LE") {
    samples.resize(map.size / 4);
    for (size_t i = 0; i < samples.size(); ++i) {
      float v;
      memcpy(&v, map.data + 4 * i, 4);
      samples[i] = v;
    }
  } else if (format == "S32LE") {
    samples.resize(map.size / 4);
    for (size_t i = 0; i < samples.size(); ++i) {
      int32_t v;
      memcpy(&v, map.data + 4 * i, 4);
      samples[i] = v / 2147483648.0;
    }
  } else if (format == "F64LE") {
    samples.resize(map.size / 8);
    memcpy(samples.data(), map.data, samples.size() * 8);
  }
  gst_buffer_unmap(buffer, &map);
  if (!samples.empty()) gTone.feed(samples.data(), samples.size() / channels, channels, rate);
  return GST_PAD_PROBE_OK;
}

// Any bin that gets a level element: the plugin's remote audio branch (the only one here).
gboolean onElementAdded(GSignalInvocationHint*, guint n, const GValue* values, gpointer) {
  if (n < 2) return TRUE;
  auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
  GstElementFactory* f = element ? gst_element_get_factory(element) : nullptr;
  if (f && g_strcmp0(GST_OBJECT_NAME(f), "level") == 0) {
    if (GstPad* sink = gst_element_get_static_pad(element, "sink")) {
      gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, onAudioBuffer, nullptr, nullptr);
      gst_object_unref(sink);
    }
  }
  return TRUE;
}

int countEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Inodes of the TCP sockets connected to `port` on this machine.
std::set<std::string> tcpInodesTo(int port) {
  std::set<std::string> out;
  char hex[8];
  std::snprintf(hex, sizeof hex, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream f(table);
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
      std::istringstream w(line);
      std::string sl, local, remote, st, queues, timer, retr, uid, timeout, inode;
      w >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid >> timeout >> inode;
      if (remote.size() > 5 && remote.compare(remote.size() - 5, 5, hex) == 0) out.insert(inode);
    }
  }
  return out;
}

// Open descriptors, and how many of them are connections to the back end (the HTTP client's
// pool keeps up to its per-host limit of those open).
std::pair<int, int> countFds(int backendPort) {
  auto backend = tcpInodesTo(backendPort);
  int all = 0, toBackend = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      ++all;
      char target[128] = {0};
      std::string path = std::string("/proc/self/fd/") + e->d_name;
      if (readlink(path.c_str(), target, sizeof target - 1) <= 0) continue;
      std::string t = target;
      if (t.rfind("socket:[", 0) == 0 && backend.count(t.substr(8, t.size() - 9))) ++toBackend;
    }
    closedir(d);
  }
  return {all, toBackend};
}

long rssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Bytes malloc has handed out and not had back, over every arena and mapped block.
long heapKb() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

long cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

long ms(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Lines read from stdin while the main loop runs.
struct Input {
  std::string partial;
  std::deque<std::string> lines;
  bool closed = false;
};

gboolean onStdin(gint fd, GIOCondition, gpointer data) {
  auto* in = static_cast<Input*>(data);
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) {
    in->closed = true;
    return G_SOURCE_REMOVE;
  }
  in->partial.append(buf, static_cast<size_t>(n));
  for (size_t nl; (nl = in->partial.find('\n')) != std::string::npos;) {
    in->lines.push_back(in->partial.substr(0, nl));
    in->partial.erase(0, nl + 1);
  }
  return G_SOURCE_CONTINUE;
}

class Peer {
 public:
  Peer(testing::HeadlessPeer& p, std::chrono::milliseconds wait, int backendPort)
      : p_(p), wait_(wait), backendPort_(backendPort) {}

  void host() {
    auto room = async::runUntilDone(p_.s->repo->createSession());
    auto guestIn = std::make_shared<bool>(false);
    watch_ = p_.s->socket->watch(room.sessionId, [guestIn](const app::peer::SpeakingPeerSocketEvent& e) {
      if (e.kind == app::peer::SpeakingPeerEventKind::participantJoined) *guestIn = true;
    });
    async::runUntilDone(p_.s->host->connectAndJoinAsHost("Dana", room.sessionId, *p_.tokens->access));
    // The join travels on the channel; the room is offered once the server has the host in it.
    for (auto until = Clock::now() + wait_;;) {
      if (async::runUntilDone(p_.s->repo->getRoomStatus(room.sessionId)).hasHost) break;
      if (Clock::now() > until) throw std::runtime_error("the server never had the host in the room");
      async::runUntil([] { return false; }, 50ms);
    }
    say("room code=" + room.code + " id=" + room.sessionId);
    if (!async::runUntil([&] { return *guestIn; }, wait_)) throw std::runtime_error("no guest came");
    watch_.cancel();
    call(app::peer::SpeakingPeerSignalingRole::host, room.sessionId);
  }

  void guest(const std::string& code) {
    auto joined = async::runUntilDone(p_.s->repo->joinSession(code));
    call(app::peer::SpeakingPeerSignalingRole::guest, joined.sessionId);
  }

  void leave() {
    watch_.cancel();
    p_.s->media->stopCall();
    p_.s->socket->leaveRoom();
    async::drainPending();
    say("left");
  }

  void probe() {
    // What the allocator holds free is handed back first: the figure is what the process
    // still uses, not what malloc happens to keep cached.
    malloc_trim(0);
    long long frames = p_.s->media->inCall() ? p_.framesIn() : 0;
    auto [fds, backendFds] = countFds(backendPort_);
    say("probe fds=" + std::to_string(fds) + " backendFds=" + std::to_string(backendFds) +
        " threads=" + std::to_string(countEntries("/proc/self/task")) + " rssKb=" + std::to_string(rssKb()) +
        " heapKb=" + std::to_string(heapKb()) + " cpuMs=" + std::to_string(cpuMs()) +
        " frames=" + std::to_string(frames) + " " + toneText());
  }

  static void say(const std::string& line) { std::cout << line << std::endl; }

 private:
  std::string toneText() {
    std::lock_guard l(gTone.m);
    double share = gTone.totalRms > 0 ? (gTone.toneRms * gTone.toneRms) / (gTone.totalRms * gTone.totalRms) : 0;
    std::ostringstream o;
    o.precision(3);
    o << "toneDb=" << db(gTone.toneRms) << " offDb=" << db(gTone.offRms) << " share=" << share
      << " blocks=" << gTone.blocks;
    return o.str();
  }
  bool toneHeard() {
    std::lock_guard l(gTone.m);
    // The sine leaves at 0.3 of full scale (-13.5 dBFS RMS); the codec may shape it a little.
    return gTone.blocks > 2 && db(gTone.toneRms) > -30 &&
           gTone.toneRms * gTone.toneRms > 0.5 * gTone.totalRms * gTone.totalRms;
  }

  void call(app::peer::SpeakingPeerSignalingRole role, const std::string& roomId) {
    gTone.reset();
    const auto start = Clock::now();
    async::runUntilDone(
        p_.s->media->startCall(true, role == app::peer::SpeakingPeerSignalingRole::host ? "Dana" : "Lena", role, roomId,
                               true, true),
        wait_);
    auto& rtc = p_.s->webrtc;
    auto hasRemote = [&] {
      const auto& r = rtc->remoteStream();
      return r && r->count("video") > 0 && r->count("audio") > 0;
    };
    bool remote = false;
    long long frames = 0;
    while (Clock::now() - start < wait_) {
      if (!remote && (remote = async::runUntil(hasRemote, 50ms))) say("remote ms=" + std::to_string(ms(start)));
      if (remote) async::runUntil([] { return false; }, 50ms);
      frames = p_.framesIn();
      if (remote && frames > 10 && toneHeard()) {
        say("flowing ms=" + std::to_string(ms(start)) + " frames=" + std::to_string(frames) + " " + toneText());
        return;
      }
    }
    say("stalled ms=" + std::to_string(ms(start)) + " remote=" + std::to_string(remote) +
        " frames=" + std::to_string(frames) + " " + toneText());
  }

  testing::HeadlessPeer& p_;
  std::chrono::milliseconds wait_;
  int backendPort_;
  async::Subscription watch_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: two_process_peer <back-end URL> <email> <password> <wait ms>\n";
    return 2;
  }
  mallopt(M_ARENA_MAX, 2);  // as the app's own start does
  g_setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", TRUE);
  gtk_init(&argc, &argv);
  gst_init(&argc, &argv);
  g_type_class_unref(g_type_class_ref(GST_TYPE_BIN));
  g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, onElementAdded, nullptr, nullptr);
  Input in;
  g_unix_set_fd_nonblocking(0, TRUE, nullptr);
  guint watch = g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onStdin, &in);
  int status = 0;
  try {
    testing::HeadlessPeer hp(argv[1], argv[2], argv[3]);
    std::string url = argv[1];
    Peer peer(hp, std::chrono::milliseconds(std::atol(argv[4])), std::atoi(url.substr(url.rfind(':') + 1).c_str()));
    Peer::say("ready");
    for (;;) {
      async::runUntil([&] { return !in.lines.empty() || in.closed; }, 24h);
      if (in.lines.empty()) break;
      std::string line = in.lines.front();
      in.lines.pop_front();
      std::istringstream words(line);
      std::string cmd, arg;
      words >> cmd >> arg;
      if (cmd == "quit") break;
      try {
        if (cmd == "host") peer.host();
        else if (cmd == "guest") peer.guest(arg);
        else if (cmd == "leave") peer.leave();
        else if (cmd == "probe") peer.probe();
        else Peer::say("error unknown command " + cmd);
      } catch (const std::exception& e) {
        Peer::say(std::string("error ") + cmd + ": " + e.what());
      }
    }
    hp.s->media->stopCall();
  } catch (const std::exception& e) {
    Peer::say(std::string("error start: ") + e.what());
    status = 1;
  }
  if (!in.closed) g_source_remove(watch);
  return status;
}
