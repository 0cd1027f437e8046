// idle_bench [--seconds S] [--repeat R] [--only NAME] [--shots DIR] [--sorvani PATH]
//            [--size WxH] [--theme light|dark]
//
// Starts the app on an X server of the bench's own, lets the page settle (3 s), then reads
// the CPU time of the app and of the X server over S seconds (default 20) and reports it as
// a share of one core: what an animated page costs while the learner just looks at it.
// Beside it, how often the app's main loop was woken, per 10 s (its context switches).
// Pages: the app-intro slides (first start), the welcome page (slides seen) and a static page
// (signed in: the home route); then the slides and the welcome page again while another
// window covers the app, and while it is minimised (unmapped as a window manager does).
// CPU time is the processes' own accounting (/proc/<pid>/stat), so a loaded machine slows
// the figures down less than it would wall-clock timings. Run it with bench/session.
// --shots DIR saves each page as the first run shows it 3 s after start
// (DIR/<scenario>-<theme>-<W>x<H>.ppm); --size and --theme set the window and the theme.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/screen_watch.h"

using namespace sorvani::testing;
using namespace std::chrono_literals;

namespace {

enum class Page { slides, welcome, home };
enum class Hidden { no, covered, minimised };

struct Scenario {
  const char* name;
  Page page;
  Hidden hidden;
};

bool runQuiet(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// The app counts a learner as signed in when the keyring holds an access token.
void setSignedIn(bool signedIn) {
  const char* attrs = "xdg:schema app.sorvani.desktop.SecureStorage key auth_token";
  if (signedIn) {
    runQuiet(std::string("printf bench-token | secret-tool store --label=bench ") + attrs + " 2>/dev/null");
  } else {
    runQuiet(std::string("secret-tool clear ") + attrs + " 2>/dev/null");
  }
}

struct Result {
  double app = -1, x = -1;  // share of one core
  double wakeups = -1;      // the app's main thread put back to run, per 10 s
};

// Times the main thread of `pid` was put back to run (it slept or was preempted): each is a
// wake-up of the app's main loop. Worker threads come and go (a lookup, a probe), so their
// counts leave with them and are not summed.
long contextSwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  long total = 0;
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      in >> value;
      total += value;
    }
  }
  return total;
}

struct Look {
  int width = 1280, height = 720;
  std::string theme;  // the app's own choice when empty
};

Result measure(OwnXServer& x, const std::string& sorvani, const Scenario& sc, double seconds, const std::string& shots,
               const Look& look) {
  Result r;
  setSignedIn(sc.page == Page::home);
  TempHome home;
  std::string prefs;
  if (!look.theme.empty()) prefs += "\"selected_theme_mode\":\"" + look.theme + "\"";
  if (sc.page != Page::slides) prefs += std::string(prefs.empty() ? "" : ",") + "\"start_seen\":true";
  if (!prefs.empty()) home.writeData("sorvani/preferences.json", "{" + prefs + "}");
  auto env = home.env();
  env.push_back("DISPLAY=" + x.name());
  env.push_back("NO_AT_BRIDGE=1");
  Display* dpy = x.display();
  beginWatch(dpy);
  auto t0 = WatchClock::now();
  pid_t pid = spawnWith({sorvani}, env);
  if (pid < 0) return r;
  FrameWatchOptions o;
  o.timeoutMs = 30000;
  FrameWatch w = watchFrames(dpy, pid, t0, o);
  if (!w.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", sc.name, w.error.c_str());
  } else {
    XResizeWindow(dpy, w.window, look.width, look.height);  // no window manager: taken as asked
    XSync(dpy, False);
    std::this_thread::sleep_for(3s);  // entrances finish, the first loads settle
    if (!shots.empty()) {
      saveWindowPpm(dpy, w.window,
                    shots + "/" + sc.name + "-" + (look.theme.empty() ? "system" : look.theme) + "-" +
                        std::to_string(look.width) + "x" + std::to_string(look.height) + ".ppm");
    }
    Window cover = 0;
    if (sc.hidden == Hidden::covered) {
      XSetWindowAttributes a{};
      a.override_redirect = True;
      a.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
      cover = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, DisplayWidth(dpy, DefaultScreen(dpy)),
                            DisplayHeight(dpy, DefaultScreen(dpy)), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(dpy, cover);
    } else if (sc.hidden == Hidden::minimised) {
      // What a window manager does to minimise a window it manages.
      XIconifyWindow(dpy, w.window, DefaultScreen(dpy));
      XUnmapWindow(dpy, w.window);
    }
    XSync(dpy, False);
    if (sc.hidden != Hidden::no) std::this_thread::sleep_for(1s);
    double app0 = processCpuSeconds(pid), x0 = processCpuSeconds(x.pid());
    const long switches0 = contextSwitches(pid);
    auto m0 = WatchClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double app1 = processCpuSeconds(pid), x1 = processCpuSeconds(x.pid());
    const long switches1 = contextSwitches(pid);
    double wall = std::chrono::duration<double>(WatchClock::now() - m0).count();
    r.app = (app1 - app0) / wall;
    r.wakeups = static_cast<double>(switches1 - switches0) * 10 / wall;
    r.x = (x1 - x0) / wall;
    if (cover) {
      XDestroyWindow(dpy, cover);
      XSync(dpy, False);
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return -1;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  int repeat = 3;
  std::string only, shots, sorvani = SORVANI_RUNNER;
  Look look;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) shots = argv[++i];
    else if (!std::strcmp(argv[i], "--sorvani") && i + 1 < argc) sorvani = argv[++i];
    else if (!std::strcmp(argv[i], "--theme") && i + 1 < argc) look.theme = argv[++i];
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
      std::sscanf(argv[++i], "%dx%d", &look.width, &look.height);
  }
  OwnXServer x(std::max(look.width, 1280), std::max(look.height, 800));
  if (!x.ok()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 2;
  }
  const std::vector<Scenario> scenarios = {
      {"slides", Page::slides, Hidden::no},
      {"welcome", Page::welcome, Hidden::no},
      {"static-home", Page::home, Hidden::no},
      {"slides-covered", Page::slides, Hidden::covered},
      {"slides-minimised", Page::slides, Hidden::minimised},
      {"welcome-covered", Page::welcome, Hidden::covered},
      {"welcome-minimised", Page::welcome, Hidden::minimised},
  };
  std::printf("CPU over %.0f s as %% of one core, median of %d (app + X server)\n", seconds, repeat);
  for (const auto& sc : scenarios) {
    if (!only.empty() && only != sc.name) continue;
    std::vector<double> app, xs, sum, wakeups;
    for (int i = 0; i < repeat; ++i) {
      Result r = measure(x, sorvani, sc, seconds, i == 0 ? shots : "", look);
      if (r.app < 0) return 1;
      app.push_back(100 * r.app);
      xs.push_back(100 * r.x);
      sum.push_back(100 * (r.app + r.x));
      wakeups.push_back(r.wakeups);
    }
    std::printf("%-18s app %6.2f %%   X server %6.2f %%   together %6.2f %%   app wake-ups per 10 s %6.1f\n", sc.name,
                median(app), median(xs), median(sum), median(wakeups));
    std::fflush(stdout);
  }
  setSignedIn(false);
  return 0;
}
