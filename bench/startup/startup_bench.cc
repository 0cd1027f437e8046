// startup_bench [--runs N] [--sorvani PATH] [--baseline PATH] [--baseline-c PATH] [--frames DIR]
//
// What a learner sees, side by side with a one-label gtkmm window and the same window in plain
// GTK, on an X server of the bench's own (kept connected throughout, as a desktop would be):
//   - exec -> the first painted frame that is not blank (one colour throughout), watched on
//     the X server with XDAMAGE; not the window being mapped;
//   - exec -> the page whole: the first frame in which every text and button of the page
//     is drawn at full opacity (an entrance may still move them). The app reports when it
//     painted that frame through its state probe; the one-label window is whole in its
//     first frame;
//   - for the app a first start (a fresh home: the slides; the bundle's files dropped from the
//     page cache before, as after installing or a reboot) and a later start in the home the
//     first start left (caches and preferences kept, the slides marked seen: the welcome page);
//   - resident, private and anonymous memory (smaps_rollup) 3 s after start.
// The programs take turns, run by run, so drift on a shared machine hits all of them; the
// ratios are medians of the ratios run by run.
// Run it in a D-Bus session with a keyring, as the app finds on a desktop: bench/session.
// --frames DIR: no timing; one start of each program, saving every frame of its first 2 s
// (DIR/<n>/frame-NNN-<ms>.ppm), to look at what a start shows.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/screen_watch.h"

using namespace sorvani::testing;

namespace {

struct Sample {
  double contentMs = -1, mappedMs = -1, wholeMs = -1;
  long rssKb = -1, privateKb = -1, anonKb = -1;
};

struct Program {
  const char* name;
  std::string path;
  bool isApp;  // reports through its state probe when its page is whole
  bool slidesSeen;
  bool evict;  // drops the bundle's files from the page cache first
  std::vector<Sample> samples;
};

// The regular files under `dir` (the bundle: runner, libraries, data), through symlinks.
std::vector<std::string> filesUnder(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  return files;
}

// Bytes of `files` in the page cache.
long long cachedBytes(const std::vector<std::string>& files) {
  long long total = 0;
  const long page = sysconf(_SC_PAGESIZE);
  for (auto& f : files) {
    int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* map = mmap(nullptr, st.st_size, PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        std::vector<unsigned char> in((st.st_size + page - 1) / page);
        if (mincore(map, st.st_size, in.data()) == 0) {
          for (auto b : in) total += (b & 1) ? page : 0;
        }
        munmap(map, st.st_size);
      }
    }
    close(fd);
  }
  return total;
}

// A page not yet written back stays cached: a freshly built bundle is written first.
void evict(const std::vector<std::string>& files) {
  for (auto& f : files) {
    int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

bool runOnce(OwnXServer& x, Program& p, const TempHome& home, Sample& out, const std::vector<std::string>& bundle,
             const std::string& frames = "") {
  if (p.evict) evict(bundle);
  // The slides marked seen in the preferences the first start left: its first-open mark and
  // anything else it stored stay, as they do for a learner's second start.
  if (p.slidesSeen) home.setDataFlag("sorvani/preferences.json", "start_seen");
  auto env = home.env();
  env.push_back("DISPLAY=" + x.name());
  env.push_back("NO_AT_BRIDGE=1");
  const bool isApp = p.isApp;
  const std::string probe = home.dir() + "/probe.sock";
  if (isApp) {
    std::filesystem::remove(probe);
    env.push_back("SORVANI_STATE_PROBE=" + probe);
  }
  beginWatch(x.display());
  auto t0 = WatchClock::now();
  pid_t pid = spawnWith({p.path}, env);
  if (pid < 0) {
    std::perror(p.path.c_str());
    return false;
  }
  FrameWatchOptions o;
  o.timeoutMs = 30000;
  if (!frames.empty()) {
    o.saveFramesTo = frames;
    o.afterContentMs = 2000;
    o.pollMs = 15;
  }
  FrameWatch w = watchFrames(x.display(), pid, t0, o);
  bool ok = w.error.empty();
  if (!ok) std::fprintf(stderr, "%s: %s\n", p.name, w.error.c_str());
  out.contentMs = w.contentMs;
  out.mappedMs = w.mappedMs;
  // The whole page is a painted frame too: never before the first one with content.
  out.wholeMs = w.contentMs;
  if (isApp && ok) {
    PageWhole whole = waitPageWhole(probe, t0, 10000);
    if (whole.ms < 0) {
      std::fprintf(stderr, "%s: the page was never whole\n", p.name);
      ok = false;
    }
    out.wholeMs = std::max(w.contentMs, whole.ms);
  }
  auto at3s = t0 + std::chrono::seconds(3);
  if (WatchClock::now() < at3s) std::this_thread::sleep_until(at3s);
  Memory m = processMemory(pid);
  out.rssKb = m.rssKb;
  out.privateKb = m.privateKb;
  out.anonKb = m.anonKb;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ok;
}

template <class F>
double median(const std::vector<Sample>& s, F f) {
  std::vector<double> v;
  for (auto& x : s) v.push_back(f(x));
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
std::pair<double, double> range(const std::vector<Sample>& s, F f) {
  double lo = 1e18, hi = -1e18;
  for (auto& x : s) lo = std::min(lo, f(x)), hi = std::max(hi, f(x));
  return {lo, hi};
}

// Median of the ratios run by run (a over b), so that a slow stretch of the machine hits
// both sides of each ratio.
template <class F>
double pairedRatio(const std::vector<Sample>& a, const std::vector<Sample>& b, F f) {
  std::vector<Sample> r;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    Sample s;
    s.contentMs = f(a[i]) / f(b[i]);
    r.push_back(s);
  }
  return median(r, [](const Sample& s) { return s.contentMs; });
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::string sorvani = SORVANI_RUNNER, baseline = BASELINE_WINDOW, baselineC = BASELINE_C_WINDOW, frames;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--sorvani") && i + 1 < argc) sorvani = argv[++i];
    else if (!std::strcmp(argv[i], "--baseline") && i + 1 < argc) baseline = argv[++i];
    else if (!std::strcmp(argv[i], "--baseline-c") && i + 1 < argc) baselineC = argv[++i];
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = argv[++i];
  }
  OwnXServer x;
  if (!x.ok()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 2;
  }
  std::vector<Program> programs = {
      {"gtk window", baselineC, false, false, false, {}},
      {"gtkmm window", baseline, false, false, false, {}},
      {"app, first start", sorvani, true, false, true, {}},
      {"app, later start", sorvani, true, true, false, {}},
  };
  const std::size_t kBaselines = 2;
  const auto bundle = filesUnder(std::filesystem::path(sorvani).parent_path().string());
  {
    long long before = cachedBytes(bundle);
    evict(bundle);
    std::printf("bundle: %zu files; a first start drops them from the page cache (%.1f MiB cached -> %.1f MiB)\n",
                bundle.size(), before / 1048576.0, cachedBytes(bundle) / 1048576.0);
  }
  // Each window in a home of its own; the app's later start in the home of its first.
  auto round = [&](bool keep, const std::string& frameDir) {
    TempHome baselineHome, baselineCHome, appHome;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      std::string dir;
      if (!frameDir.empty()) {
        dir = frameDir + "/" + std::to_string(i);
        std::filesystem::create_directories(dir);
      }
      Sample s;
      const TempHome& home = i == 0 ? baselineCHome : i == 1 ? baselineHome : appHome;
      if (!runOnce(x, programs[i], home, s, bundle, dir)) return false;
      if (keep) programs[i].samples.push_back(s);
      if (!dir.empty()) std::printf("%s: frames in %s\n", programs[i].name, dir.c_str());
    }
    return true;
  };
  if (!frames.empty()) return round(false, frames) ? 0 : 1;
  // One warm-up round (page cache, font cache), not counted.
  if (!round(false, "")) return 1;
  for (int i = 0; i < runs; ++i) {
    if (!round(true, "")) return 1;
  }
  auto content = [](const Sample& s) { return s.contentMs; };
  auto whole = [](const Sample& s) { return s.wholeMs; };
  auto mapped = [](const Sample& s) { return s.mappedMs; };
  auto rss = [](const Sample& s) { return s.rssKb / 1024.0; };
  auto priv = [](const Sample& s) { return s.privateKb / 1024.0; };
  auto anon = [](const Sample& s) { return s.anonKb / 1024.0; };
  std::printf("%d runs each, medians (min..max)\n", runs);
  std::printf("%-18s %-26s %-26s %-10s %-20s %-20s %-20s\n", "", "exec -> first content ms", "exec -> page whole ms",
              "mapped ms", "RSS at 3 s MiB", "private MiB", "anonymous MiB");
  for (auto& p : programs) {
    auto [cl, ch] = range(p.samples, content);
    auto [wl, wh] = range(p.samples, whole);
    auto [rl, rh] = range(p.samples, rss);
    auto [pl, ph] = range(p.samples, priv);
    auto [al, ah] = range(p.samples, anon);
    std::printf(
        "%-18s %7.1f (%6.1f..%6.1f)    %7.1f (%6.1f..%6.1f)    %7.1f    %5.1f (%5.1f..%5.1f)  %5.1f (%5.1f..%5.1f)  "
        "%5.1f (%5.1f..%5.1f)\n",
        p.name, median(p.samples, content), cl, ch, median(p.samples, whole), wl, wh, median(p.samples, mapped),
        median(p.samples, rss), rl, rh, median(p.samples, priv), pl, ph, median(p.samples, anon), al, ah);
  }
  for (std::size_t b = 0; b < kBaselines; ++b) {
    auto& base = programs[b].samples;
    for (std::size_t i = kBaselines; i < programs.size(); ++i) {
      auto& s = programs[i].samples;
      std::printf("ratio %-12s / %-12s: first content %.2f  page whole %.2f  RSS %.2f  private %.2f  anonymous %.2f\n",
                  programs[i].name + 5, programs[b].name, pairedRatio(s, base, content), pairedRatio(s, base, whole),
                  pairedRatio(s, base, rss), pairedRatio(s, base, priv), pairedRatio(s, base, anon));
    }
  }
  return 0;
}
