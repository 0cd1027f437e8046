// startup_bench [--runs N] [--cold N] [--cpus LIST|all] [--memory-after S] [--sorvani PATH]
//               [--baseline PATH] [--baseline-c PATH] [--frames DIR]
//
// What a learner sees, side by side with a one-label gtkmm window and the same window in plain
// GTK, on an X server of the bench's own (kept connected throughout, as a desktop would be):
//   - fork -> the first painted frame that is not blank (one colour throughout), watched on
//     the X server with XDAMAGE; not the window being mapped (that time is printed too);
//   - fork -> the page whole: the first frame in which every text and button of the page
//     is drawn at full opacity (an entrance may still move them). The app reports when it
//     painted that frame through its state probe; the one-label window is whole in its
//     first frame;
//   - for the app a first start (a fresh home: the slides) and a later start in the home the
//     first start left (caches and preferences kept, the slides marked seen: the welcome
//     page), both with the bundle's files in the page cache, as on a desktop where it ran
//     before;
//   - resident, private and anonymous memory (smaps_rollup) S seconds (5) after the first
//     frame.
// The programs take turns, run by run, so drift on a shared machine hits all of them; the
// ratios are medians of the ratios run by run, with their least and greatest. After the warm
// rounds, --cold N more pairs (3 by default, 0: none) time a first start with the bundle's
// files dropped from the page cache before (as after installing or a reboot) beside the gtkmm
// window: apart, since a dropped bundle would make the next warm start a cold one.
// The bench, its X server and the programs run on two processors (--cpus: the first two this
// process may use, or a list as "2,3", or all), as a learner's small laptop has.
// Run it in a D-Bus session with a keyring, as the app finds on a desktop: bench/session.
// --frames DIR: no timing; one start of each program, saving every frame of its first 2 s
// (DIR/<n>/frame-NNN-<ms>.ppm), to look at what a start shows.
#include <fcntl.h>
#include <sched.h>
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

// Keeps this process, and so the X server and every program it starts, on `spec`'s
// processors: "all" leaves them as they are; an empty spec takes the first two allowed.
std::string pinTo(const std::string& spec) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (spec == "all" || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "all processors";
  cpu_set_t set;
  CPU_ZERO(&set);
  std::string names;
  auto take = [&](int cpu) {
    CPU_SET(cpu, &set);
    names += (names.empty() ? "" : ",") + std::to_string(cpu);
  };
  if (spec.empty()) {
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&set) < 2; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) take(cpu);
    }
  } else {
    for (std::size_t at = 0; at < spec.size();) {
      const int cpu = std::atoi(spec.c_str() + at);
      if (cpu >= 0 && cpu < CPU_SETSIZE) take(cpu);
      at = spec.find(',', at);
      at = at == std::string::npos ? spec.size() : at + 1;
    }
  }
  if (CPU_COUNT(&set) == 0 || sched_setaffinity(0, sizeof set, &set) != 0) return "all processors (not pinned)";
  return "processors " + names;
}

struct RunOptions {
  double memoryAfterMs = 5000;
  std::string frames;  // saves the frames of the start there instead of timing it
};

bool runOnce(OwnXServer& x, const Program& p, const TempHome& home, Sample& out, const std::vector<std::string>& bundle,
             const RunOptions& ro) {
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
  if (!ro.frames.empty()) {
    o.saveFramesTo = ro.frames;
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
  // What the process keeps once its start is over and it waits for the learner.
  const auto settled = t0 + std::chrono::microseconds(static_cast<long long>((w.contentMs + ro.memoryAfterMs) * 1000));
  if (WatchClock::now() < settled) std::this_thread::sleep_until(settled);
  Memory m = processMemory(pid);
  out.rssKb = m.rssKb;
  out.privateKb = m.privateKb;
  out.anonKb = m.anonKb;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ok;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
std::vector<double> values(const std::vector<Sample>& s, F f) {
  std::vector<double> v;
  for (auto& x : s) v.push_back(f(x));
  return v;
}

// "median (least..greatest)" of `v`, in `format`'s precision.
std::string spread(const std::vector<double>& v, const char* format) {
  if (v.empty()) return "-";
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, median(v));
  std::snprintf(b, sizeof b, format, *std::min_element(v.begin(), v.end()));
  std::snprintf(c, sizeof c, format, *std::max_element(v.begin(), v.end()));
  return std::string(a) + " (" + b + ".." + c + ")";
}

// The ratios run by run (a over b), so that a slow stretch of the machine hits both sides of
// each ratio.
template <class F>
std::vector<double> ratios(const std::vector<Sample>& a, const std::vector<Sample>& b, F f) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(f(a[i]) / f(b[i]));
  return r;
}

const auto content = [](const Sample& s) { return s.contentMs; };
const auto whole = [](const Sample& s) { return s.wholeMs; };
const auto mapped = [](const Sample& s) { return s.mappedMs; };
const auto rss = [](const Sample& s) { return static_cast<double>(s.rssKb); };
const auto priv = [](const Sample& s) { return static_cast<double>(s.privateKb); };
const auto anon = [](const Sample& s) { return static_cast<double>(s.anonKb); };

void printRows(const std::vector<const Program*>& programs, double memoryAfterMs) {
  std::printf("%-22s %-24s %-24s %-24s %-28s %-28s %-28s\n", "", "fork -> first frame ms", "fork -> page whole ms",
              "fork -> mapped ms", "RSS KiB", "private KiB", "anonymous KiB");
  for (auto* p : programs) {
    std::printf("%-22s %-24s %-24s %-24s %-28s %-28s %-28s\n", p->name,
                spread(values(p->samples, content), "%.1f").c_str(), spread(values(p->samples, whole), "%.1f").c_str(),
                spread(values(p->samples, mapped), "%.1f").c_str(), spread(values(p->samples, rss), "%.0f").c_str(),
                spread(values(p->samples, priv), "%.0f").c_str(), spread(values(p->samples, anon), "%.0f").c_str());
  }
  std::printf("(memory %.0f s after the first frame)\n", memoryAfterMs / 1000);
}

void printRatios(const Program& app, const Program& base) {
  std::printf("ratio %-18s / %-13s: first frame %s  page whole %s  mapped %s  RSS %s  private %s  anonymous %s\n",
              app.name, base.name, spread(ratios(app.samples, base.samples, content), "%.2f").c_str(),
              spread(ratios(app.samples, base.samples, whole), "%.2f").c_str(),
              spread(ratios(app.samples, base.samples, mapped), "%.2f").c_str(),
              spread(ratios(app.samples, base.samples, rss), "%.2f").c_str(),
              spread(ratios(app.samples, base.samples, priv), "%.2f").c_str(),
              spread(ratios(app.samples, base.samples, anon), "%.2f").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21, coldRuns = 3;
  std::string sorvani = SORVANI_RUNNER, baseline = BASELINE_WINDOW, baselineC = BASELINE_C_WINDOW, cpus;
  RunOptions ro;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--cold") && i + 1 < argc) coldRuns = std::max(0, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--cpus") && i + 1 < argc) cpus = argv[++i];
    else if (!std::strcmp(argv[i], "--memory-after") && i + 1 < argc) ro.memoryAfterMs = std::atof(argv[++i]) * 1000;
    else if (!std::strcmp(argv[i], "--sorvani") && i + 1 < argc) sorvani = argv[++i];
    else if (!std::strcmp(argv[i], "--baseline") && i + 1 < argc) baseline = argv[++i];
    else if (!std::strcmp(argv[i], "--baseline-c") && i + 1 < argc) baselineC = argv[++i];
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) ro.frames = argv[++i];
  }
  const std::string pinned = pinTo(cpus);
  OwnXServer x;
  if (!x.ok()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 2;
  }
  Program gtkmmWindow{"gtkmm window", baseline, false, false, false, {}};
  std::vector<Program> programs = {
      {"gtk window", baselineC, false, false, false, {}},
      gtkmmWindow,
      {"app, first start", sorvani, true, false, false, {}},
      {"app, later start", sorvani, true, true, false, {}},
  };
  const std::size_t kBaselines = 2;
  const auto bundle = filesUnder(std::filesystem::path(sorvani).parent_path().string());
  // Each window in a home of its own; the app's later start in the home of its first.
  auto round = [&](bool keep, const std::string& frameDir) {
    TempHome baselineHome, baselineCHome, appHome;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      RunOptions o = ro;
      o.frames.clear();
      if (!frameDir.empty()) {
        o.frames = frameDir + "/" + std::to_string(i);
        std::filesystem::create_directories(o.frames);
      }
      Sample s;
      const TempHome& home = i == 0 ? baselineCHome : i == 1 ? baselineHome : appHome;
      if (!runOnce(x, programs[i], home, s, bundle, o)) return false;
      if (keep) programs[i].samples.push_back(s);
      if (!o.frames.empty()) std::printf("%s: frames in %s\n", programs[i].name, o.frames.c_str());
    }
    return true;
  };
  if (!ro.frames.empty()) return round(false, ro.frames) ? 0 : 1;
  std::printf("on %s; %d rounds, the bundle's %zu files in the page cache\n", pinned.c_str(), runs, bundle.size());
  std::fflush(stdout);
  // One warm-up round (page cache, font cache), not counted.
  if (!round(false, "")) return 1;
  for (int i = 0; i < runs; ++i) {
    if (!round(true, "")) return 1;
  }
  std::vector<const Program*> rows;
  for (auto& p : programs) rows.push_back(&p);
  std::printf("medians (least..greatest)\n");
  printRows(rows, ro.memoryAfterMs);
  for (std::size_t b = 0; b < kBaselines; ++b) {
    for (std::size_t i = kBaselines; i < programs.size(); ++i) printRatios(programs[i], programs[b]);
  }
  if (coldRuns == 0) return 0;

  // A first start after installing or a reboot: the bundle read from the disk.
  Program coldStart{"app, first start cold", sorvani, true, false, true, {}};
  {
    const long long before = cachedBytes(bundle);
    evict(bundle);
    std::printf(
        "\nafter the warm rounds, the bundle's files dropped from the page cache before each start (%.1f MiB "
        "cached -> %.1f MiB)\n",
        before / 1048576.0, cachedBytes(bundle) / 1048576.0);
  }
  for (int i = 0; i < coldRuns; ++i) {
    TempHome baselineHome, appHome;
    Sample b, a;
    if (!runOnce(x, gtkmmWindow, baselineHome, b, bundle, ro) || !runOnce(x, coldStart, appHome, a, bundle, ro))
      return 1;
    gtkmmWindow.samples.push_back(b);
    coldStart.samples.push_back(a);
  }
  printRows({&gtkmmWindow, &coldStart}, ro.memoryAfterMs);
  printRatios(coldStart, gtkmmWindow);
  return 0;
}
