// idle_bench [--seconds S] [--repeat R] [--only NAME] [--shots DIR] [--sorvani PATH]
//            [--size WxH] [--theme light|dark] [--no-wm]
//
// Starts the app on an X server of the bench's own with a window manager (openbox), as on a
// learner's desktop, lets the page settle (3 s), then reads the CPU time of the app and of the
// X server over S seconds (default 20) and reports it as a share of one core: what an animated
// page costs while the learner just looks at it. The window manager's share is shown apart.
// Beside it, how often the app's main loop was woken, per 10 s (its context switches).
// --no-wm starts the app on the bare server: GDK then asks it for _NET_SUPPORTED on every
// frame, a cost no learner's desktop has.
// Pages: the app-intro slides (first start), the welcome page (slides seen) and a static page
// (signed in: the home route); then the slides and the welcome page again while another
// window covers the app, and while it is minimised (the window manager asked to iconify it).
// Last, the guided tour's first step on home, still, beside the same home once the learner
// skipped the tour (one app, measured before and after the skip): a first sign-in through
// real input against tools/dev-backend, on a second X server with a window manager.
// CPU time is the processes' own accounting (/proc/<pid>/stat), so a loaded machine slows
// the figures down less than it would wall-clock timings. Run it with bench/session.
// --shots DIR saves each page as the first run shows it 3 s after start
// (DIR/<scenario>-<theme>-<W>x<H>.ppm); --size and --theme set the window and the theme.
#ifdef SORVANI_IDLE_TOUR
// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's own names.
#include "e2e/e2e_flows.h"
#endif

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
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
  double wm = -1;           // the window manager's, when one runs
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

// CPU of the app and the X server (and of the window manager, if `wm` > 0), and the app's
// wake-ups, over `seconds` from now.
Result measureWindow(pid_t pid, pid_t server, double seconds, pid_t wm = -1) {
  Result r;
  double app0 = processCpuSeconds(pid), x0 = processCpuSeconds(server), wm0 = wm > 0 ? processCpuSeconds(wm) : 0;
  const long switches0 = contextSwitches(pid);
  auto m0 = WatchClock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double app1 = processCpuSeconds(pid), x1 = processCpuSeconds(server), wm1 = wm > 0 ? processCpuSeconds(wm) : 0;
  const long switches1 = contextSwitches(pid);
  double wall = std::chrono::duration<double>(WatchClock::now() - m0).count();
  r.app = (app1 - app0) / wall;
  r.wakeups = static_cast<double>(switches1 - switches0) * 10 / wall;
  r.x = (x1 - x0) / wall;
  if (wm > 0) r.wm = (wm1 - wm0) / wall;
  return r;
}

bool wmRunning(Display* dpy) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                               False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            n == 1;
  if (data) XFree(data);
  return ok;
}

// openbox on the bench's X server for the bench's life, as scripts/run-tests starts it.
class WindowManager {
 public:
  explicit WindowManager(OwnXServer& x) {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      setenv("DISPLAY", x.name().c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return;
    for (int i = 0; i < 100 && !wmRunning(x.display()); ++i) std::this_thread::sleep_for(50ms);
    ok_ = wmRunning(x.display());
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ok() const { return ok_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

// The process that owns a top-level window, as GDK states it.
pid_t windowPid(Display* dpy, unsigned long window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, rest = 0;
  unsigned char* data = nullptr;
  pid_t pid = -1;
  if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &rest, &data) == Success &&
      data) {
    if (items == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// The managed window of `pid` once it is shown with content: a window manager reparents it
// into its frame, so it is found in _NET_CLIENT_LIST rather than by its map on the root.
Window waitManagedWindow(Display* dpy, pid_t pid, std::chrono::milliseconds limit) {
  for (auto until = WatchClock::now() + limit; WatchClock::now() < until; std::this_thread::sleep_for(50ms)) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data) {
      auto* list = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < n && !found; ++i) {
        if (windowPid(dpy, list[i]) == pid) found = list[i];
      }
      XFree(data);
    }
    if (found) {
      Grab g = grabWindow(dpy, found);
      if (g.ok && !g.middleUniform) return found;
    }
  }
  return 0;
}

#ifdef SORVANI_IDLE_TOUR
struct TourPair {
  Result tour, home;
};

// A first sign-in shows the tour's first step on home; measured while it stands still, then
// the learner skips the tour and the same home is measured again.
TourPair measureTour(OwnXServer& x, sorvani::testing::DevBackend& backend, double seconds) {
  using namespace sorvani::testing;
  TourPair out;
  backend.reset();
  RealApp app(AppOptions{.apiBaseUrl = backend.baseUrl(), .tourSeen = false});
  app.waitStill();
  declineConsent(app);
  if (app.state().route == "/app-intro") {
    app.click("app-intro-skip");
    app.waitRoute("/");
  }
  signInFromWelcome(app);
  auto stepShown = [](const AppState& s) { return s.findText("Schritt 1 von 19") && s.find("tour-next"); };
  if (!app.waitFor(stepShown, 30s)) {
    std::fprintf(stderr, "tour: the first step never showed; on %s\n", app.state().route.c_str());
    return out;
  }
  // The dashboard's answers are in and the step's entrance is over.
  app.waitControl("tour-next");
  app.waitStill(10s, 1s);
  const pid_t pid = windowPid(x.display(), app.state().xid);
  if (pid <= 0) {
    std::fprintf(stderr, "tour: no process owns the app's window\n");
    return out;
  }
  out.tour = measureWindow(pid, x.pid(), seconds);
  app.click("tour-skip");
  if (!app.waitFor([](const AppState& s) { return s.route == "/home" && !s.find("tour-next"); }, 15s)) {
    std::fprintf(stderr, "tour: skipping did not end on home; on %s\n", app.state().route.c_str());
    return out;
  }
  app.waitStill(10s, 1s);
  out.home = measureWindow(pid, x.pid(), seconds);
  return out;
}
#endif

struct Look {
  int width = 1280, height = 720;
  std::string theme;  // the app's own choice when empty
};

Result measure(OwnXServer& x, const WindowManager* wm, const std::string& sorvani, const Scenario& sc, double seconds,
               const std::string& shots, const Look& look) {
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
  FrameWatch w;
  if (wm) {
    w.window = waitManagedWindow(dpy, pid, 30s);
    if (!w.window) w.error = "no managed window with content within the time-out";
  } else {
    FrameWatchOptions o;
    o.timeoutMs = 30000;
    w = watchFrames(dpy, pid, t0, o);
  }
  if (!w.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", sc.name, w.error.c_str());
  } else {
    XResizeWindow(dpy, w.window, look.width, look.height);  // openbox grants a client's own request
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
      XIconifyWindow(dpy, w.window, DefaultScreen(dpy));
      // Without a window manager, what one does to minimise a window it manages.
      if (!wm) XUnmapWindow(dpy, w.window);
    }
    XSync(dpy, False);
    if (sc.hidden != Hidden::no) std::this_thread::sleep_for(1s);
    r = measureWindow(pid, x.pid(), seconds, wm ? wm->pid() : -1);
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
  bool withWm = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) shots = argv[++i];
    else if (!std::strcmp(argv[i], "--sorvani") && i + 1 < argc) sorvani = argv[++i];
    else if (!std::strcmp(argv[i], "--theme") && i + 1 < argc) look.theme = argv[++i];
    else if (!std::strcmp(argv[i], "--no-wm")) withWm = false;
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
      std::sscanf(argv[++i], "%dx%d", &look.width, &look.height);
  }
  // Room for the window manager's frame: X reads back only a window that is wholly on screen.
  const int frame = withWm ? 80 : 0;
  OwnXServer x(std::max(look.width + frame, 1280), std::max(look.height + frame, 800));
  if (!x.ok()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 2;
  }
  std::optional<WindowManager> wm;
  if (withWm) {
    wm.emplace(x);
    if (!wm->ok()) {
      std::fprintf(stderr, "could not start openbox\n");
      return 2;
    }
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
  if (sorvani != SORVANI_RUNNER) setenv("SORVANI_BUNDLE", sorvani.c_str(), 1);  // the tour's runner too
  std::printf("CPU over %.0f s as %% of one core, median of %d (app + X server), %s\n", seconds, repeat,
              withWm ? "under a window manager" : "without a window manager");
  auto row = [&](const char* name, const std::vector<Result>& rs) {
    std::vector<double> app, xs, sum, wakeups, wms;
    for (const auto& r : rs) {
      app.push_back(100 * r.app);
      xs.push_back(100 * r.x);
      sum.push_back(100 * (r.app + r.x));
      wakeups.push_back(r.wakeups);
      if (r.wm >= 0) wms.push_back(100 * r.wm);
    }
    std::printf("%-18s app %6.2f %%   X server %6.2f %%   together %6.2f %%   app wake-ups per 10 s %6.1f", name,
                median(app), median(xs), median(sum), median(wakeups));
    if (!wms.empty()) std::printf("   (window manager %.2f %%)", median(wms));
    std::printf("\n");
    std::fflush(stdout);
  };
  for (const auto& sc : scenarios) {
    if (!only.empty() && only != sc.name) continue;
    std::vector<Result> rs;
    for (int i = 0; i < repeat; ++i) {
      Result r = measure(x, wm ? &*wm : nullptr, sorvani, sc, seconds, i == 0 ? shots : "", look);
      if (r.app < 0) return 1;
      rs.push_back(r);
    }
    row(sc.name, rs);
  }
  setSignedIn(false);
#ifdef SORVANI_IDLE_TOUR
  if (only.empty() || only == "tour") {
    // Its own X server: the window manager the real-input driver starts stays off the others.
    OwnXServer tourX(1280, 800);
    if (!tourX.ok()) return 2;
    setenv("DISPLAY", tourX.name().c_str(), 1);
    sorvani::testing::DevBackend backend;
    std::vector<Result> tour, home;
    for (int i = 0; i < repeat; ++i) {
      TourPair p = measureTour(tourX, backend, seconds);
      if (p.tour.app < 0 || p.home.app < 0) return 1;
      tour.push_back(p.tour);
      home.push_back(p.home);
    }
    row("tour-step-home", tour);
    row("home-tour-skipped", home);
  }
#endif
  return 0;
}
