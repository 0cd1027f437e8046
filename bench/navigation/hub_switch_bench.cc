// hub_switch_bench [--rounds N] [--only cards|sidebar]
//
// Click to first frame of a page switch, the app beside a GtkStack of prebuilt pages in the
// same run. The app (the built bundle, signed in against tools/dev-backend, 1280x720) goes
// by sidebar clicks from the practice hub to the exams catalogue and back, and by the
// practice hub's cards to each module hub and back; the reference (prebuilt_stack_window:
// a sidebar, the kit's cards and hub template, and a catalogue page mapping as many widgets
// as the app's, every page built before its window was shown) makes the same clicks on an X
// server of the bench's own. They take turns switch by switch, so drift on a shared machine
// hits both sides of a pair.
//
// A switch is timed from the button's release, sent with XTest after its press, to the first
// frame that repaints a good part of the window (XDAMAGE): 35 % after a sidebar click (the
// item's own highlight repaints far less), 60 % after a card's (a pressed card with its
// neighbours' shadows repaints up to about 40 %); then it waits until the app's probe shows
// the new route. Each switch starts with the pointer resting on the control and the window
// drawing nothing. The first visit of each page is reported apart.
//
// Under X with a window manager, in a keyring session, on two processors:
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1920x1080x24" bench/session build/bin/hub_switch_bench
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_flows.h"
#include "support/screen_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

using namespace sorvani::testing;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

struct Hub {
  const char* card;  // the app's control
  const char* route;
  const char* refCard;  // the reference's
};

// The sidebar's items: the practice hub and the exams catalogue.
constexpr const char* kPracticeItem = "zr-sidebar-item-1";
constexpr const char* kExamsItem = "zr-sidebar-item-3";

constexpr Hub kHubs[] = {{"ueben-card-schreiben", "/writing", "card-schreiben"},
                         {"ueben-card-hoeren", "/listening", "card-hoeren"},
                         {"ueben-card-lesen", "/reading", "card-lesen"},
                         {"ueben-card-sprachbausteine", "/sprachbausteine", "card-sprachbausteine"},
                         {"ueben-card-sprechen", "/speaking", "card-sprechen"},
                         {"ueben-card-enrich", "/enrich", "card-enrich"}};

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The damage one window reports, frame by frame.
class DamageWatch {
 public:
  DamageWatch(Display* dpy, Window w) : dpy_(dpy), window_(w) {
    int error = 0;
    if (!XDamageQueryExtension(dpy_, &event_, &error)) return;
    damage_ = XDamageCreate(dpy_, window_, XDamageReportRawRectangles);
    XWindowAttributes wa;
    if (XGetWindowAttributes(dpy_, window_, &wa)) area_ = static_cast<long>(wa.width) * wa.height;
    XSync(dpy_, False);
  }
  ~DamageWatch() {
    if (damage_) XDamageDestroy(dpy_, damage_);
    XSync(dpy_, False);
  }
  bool ok() const { return damage_ != 0 && area_ > 0; }

  // Returns once the window has drawn nothing for `quiet` (false when it never stops
  // within `limit`: something on it moves).
  bool settle(std::chrono::milliseconds quiet = 80ms, std::chrono::milliseconds limit = 3s) {
    const auto end = Clock::now() + limit;
    auto last = Clock::now();
    while (Clock::now() < end) {
      if (drain() > 0) last = Clock::now();
      if (Clock::now() - last >= quiet) return true;
      wait(5ms);
    }
    return false;
  }

  // Milliseconds from `t0` to the first frame that repaints at least `share` of the window;
  // -1 when none comes within `limit`. The rectangles of one frame arrive together: those
  // that follow the first within a millisecond count with it.
  double pageFrame(Clock::time_point t0, double share, std::chrono::milliseconds limit = 10s) {
    const auto end = t0 + limit;
    while (Clock::now() < end) {
      if (!wait(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()))) continue;
      const auto at = Clock::now();
      XRectangle box{0, 0, 0, 0};
      drain(&box);
      while (wait(1ms)) drain(&box);
      if (static_cast<long>(box.width) * box.height >= share * area_) return msBetween(t0, at);
    }
    return -1;
  }

 private:
  // Adds the rectangles reported so far to `box`; how many there were. A frame reports one
  // rectangle per drawing operation, many over the same place: their bounding box is what
  // the frame repainted.
  int drain(XRectangle* box = nullptr) {
    int n = 0;
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type != event_ + XDamageNotify) continue;
      const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
      if (d->damage != damage_) continue;
      ++n;
      if (!box) continue;
      const XRectangle& a = d->area;
      if (box->width == 0) {
        *box = a;
        continue;
      }
      const int x0 = std::min<int>(box->x, a.x), y0 = std::min<int>(box->y, a.y);
      const int x1 = std::max<int>(box->x + box->width, a.x + a.width);
      const int y1 = std::max<int>(box->y + box->height, a.y + a.height);
      *box = {static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
              static_cast<unsigned short>(y1 - y0)};
    }
    return n;
  }
  // Whether an event is there within `limit`.
  bool wait(std::chrono::milliseconds limit) {
    if (XPending(dpy_)) return true;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) > 0 && XPending(dpy_);
  }

  Display* dpy_;
  Window window_;
  int event_ = 0;
  Damage damage_ = 0;
  long area_ = 0;
};

void clickHere(Display* dpy) {
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XFlush(dpy);
}
Clock::time_point release(Display* dpy) {
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  const auto t0 = Clock::now();
  XFlush(dpy);
  return t0;
}

// The reference window on its own X server: started, its controls read from its output.
class Reference {
 public:
  Reference(const std::string& path, OwnXServer& x, const std::string& dataDir, int examsWidgets) : x_(x) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) && std::strncmp(*e, "SORVANI_DATA_DIR=", 17)) env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + x.name());
    env.push_back("SORVANI_DATA_DIR=" + dataDir);
    env.push_back("NO_AT_BRIDGE=1");
    std::string widgets = std::to_string(examsWidgets);
    std::vector<char*> envp,
        argv{const_cast<char*>(path.c_str()), const_cast<char*>("--exams-widgets"), widgets.data(), nullptr};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[256];
    while (pid_ > 0 && out && std::fgets(line, sizeof line, out)) {
      char name[128];
      unsigned long xid = 0;
      int x = 0, y = 0;
      if (std::sscanf(line, "window %lu", &xid) == 1) window_ = xid;
      else if (std::sscanf(line, "control %127s %d %d", name, &x, &y) == 3) controls_[name] = {x, y};
      else if (std::sscanf(line, "exams-widgets %d", &x) == 1) pageWidgets_ = x;
      else if (std::strncmp(line, "ready", 5) == 0) break;
    }
    if (out) std::fclose(out);
  }
  ~Reference() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return window_ != 0 && !controls_.empty(); }
  Window window() const { return window_; }
  int pageWidgets() const { return pageWidgets_; }
  // Rests the pointer on the control (root coordinates of the reference's server).
  bool moveTo(const std::string& control) {
    auto it = controls_.find(control);
    if (it == controls_.end()) return false;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(x_.display(), window_, DefaultRootWindow(x_.display()), it->second.first, it->second.second,
                          &rx, &ry, &child);
    XTestFakeMotionEvent(x_.display(), -1, rx, ry, CurrentTime);
    XSync(x_.display(), False);
    return true;
  }

 private:
  OwnXServer& x_;
  pid_t pid_ = -1;
  Window window_ = 0;
  int pageWidgets_ = -1;
  std::map<std::string, std::pair<int, int>> controls_;
};

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// "median (least..greatest)".
std::string spread(const std::vector<double>& v, const char* format) {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, median(v));
  std::snprintf(b, sizeof b, format, *std::min_element(v.begin(), v.end()));
  std::snprintf(c, sizeof c, format, *std::max_element(v.begin(), v.end()));
  return std::string(a) + " (" + b + ".." + c + ")";
}

struct Series {
  std::vector<double> app, ref;
  void add(double a, double r) {
    if (a < 0 || r < 0) return;
    app.push_back(a);
    ref.push_back(r);
  }
  // The ratios pair by pair.
  std::vector<double> ratios() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < app.size(); ++i) r.push_back(app[i] / ref[i]);
    return r;
  }
  void print(const char* what) const {
    if (app.empty()) {
      std::printf("  %-42s no pairs\n", what);
      return;
    }
    std::printf("  %-42s app %s ms  prebuilt stack %s ms  paired ratio %sx  (%zu pairs)\n", what,
                spread(app, "%.1f").c_str(), spread(ref, "%.1f").c_str(), spread(ratios(), "%.2f").c_str(), app.size());
  }
};

// A page switch repaints the whole page area (1000x720 of 1280x720 beside the sidebar); a
// pressed card with its neighbours' shadows repaints up to about 40 %, a sidebar item's press
// and highlight a few per cent.
constexpr double kCardPageShare = 0.6;
constexpr double kSidebarPageShare = 0.35;

}  // namespace

int main(int argc, char** argv) {
  int rounds = 21;
  std::string only;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--only")) only = argv[++i];
  }
  const bool cards = only != "sidebar", sidebar = only != "cards";
  const std::filesystem::path runner = bundleRunner();
  const std::string refPath = (std::filesystem::path(argv[0]).parent_path() / "prebuilt_stack_window").string();

  DevBackend backend;
  auto app = std::make_unique<RealApp>(AppOptions{.apiBaseUrl = backend.baseUrl()});
  app->waitControl(app->state().route == "/app-intro" ? "app-intro-skip" : "onboarding-sign-in", 30s);
  declineConsent(*app);
  if (app->state().route == "/app-intro") {
    app->click("app-intro-skip");
    app->waitRoute("/");
  }
  signInFromWelcome(*app);
  app->click(kPracticeItem);
  if (!app->waitRoute("/ueben")) {
    std::fprintf(stderr, "the practice hub did not open; on %s\n", app->state().route.c_str());
    return 1;
  }

  Display* appDpy = XOpenDisplay(nullptr);  // open until the process ends: the watch's damage lives on it
  if (!appDpy) return 1;
  DamageWatch appWatch(appDpy, app->state().xid);
  if (!appWatch.ok()) {
    std::fprintf(stderr, "no damage reports\n");
    return 1;
  }

  // One switch of the app: the pointer rests on the control, the window is still, then the
  // click; done once the probe shows the route's own page.
  auto appSwitch = [&](const char* control, const std::string& route, double share) -> double {
    app->hover(control);
    appWatch.settle();
    const std::string pageBefore = app->state().page;
    clickHere(appDpy);
    const auto t0 = release(appDpy);
    const double ms = appWatch.pageFrame(t0, share);
    const bool shown = app->waitFor(
        [&](const AppState& s) { return s.route == route && !s.page.empty() && s.page != pageBefore; }, 20s);
    if (!shown) {
      std::fprintf(stderr, "%s did not open; on %s\n", route.c_str(), app->state().route.c_str());
      return -2;
    }
    return ms;
  };

  // The catalogue's first visit, before the reference knows how large a page to build.
  Series firstExams;
  double firstExamsMs = -1;
  int examsWidgets = 0;
  if (sidebar) {
    firstExamsMs = appSwitch(kExamsItem, "/exams", kSidebarPageShare);
    if (firstExamsMs == -2) return 1;
    app->waitStill();
    examsWidgets = app->pageWidgets();
    if (appSwitch(kPracticeItem, "/ueben", kSidebarPageShare) == -2) return 1;
  }

  OwnXServer refX(1280, 720);
  if (!refX.ok()) {
    std::fprintf(stderr, "no X server for the reference\n");
    return 1;
  }
  Reference ref(refPath, refX, (runner.parent_path() / "data").string(), std::max(examsWidgets, 1));
  if (!ref.ok()) {
    std::fprintf(stderr, "the reference (%s) did not start\n", refPath.c_str());
    return 1;
  }
  DamageWatch refWatch(refX.display(), ref.window());
  if (!refWatch.ok()) {
    std::fprintf(stderr, "no damage reports from the reference\n");
    return 1;
  }
  auto refSwitch = [&](const char* control, double share) -> double {
    if (!ref.moveTo(control)) return -2;
    refWatch.settle();
    clickHere(refX.display());
    const auto t0 = release(refX.display());
    return refWatch.pageFrame(t0, share);
  };

  Series firstOut, out, back, toExams, fromExams;
  int unseen = 0;
  auto pair = [&](double a, double r, Series* series) {
    if (a == -2 || r == -2) return false;
    unseen += (a < 0) + (r < 0);
    if (series) series->add(a, r);
    return true;
  };
  if (sidebar) {
    const double r = refSwitch("exams", kSidebarPageShare);
    if (!pair(firstExamsMs, r, &firstExams) || !pair(0, refSwitch("practice", kSidebarPageShare), nullptr)) return 1;
  }
  for (int round = 0; round <= rounds; ++round) {
    for (const Hub& hub : kHubs) {
      if (!cards) break;
      const double a = appSwitch(hub.card, hub.route, kCardPageShare);
      if (!pair(a, refSwitch(hub.refCard, kCardPageShare), round == 0 ? &firstOut : &out)) return 1;
      const double ab = appSwitch(kPracticeItem, "/ueben", kCardPageShare);
      if (!pair(ab, refSwitch("practice", kCardPageShare), round == 0 ? nullptr : &back)) return 1;
    }
    if (sidebar && round > 0) {
      const double a = appSwitch(kExamsItem, "/exams", kSidebarPageShare);
      if (!pair(a, refSwitch("exams", kSidebarPageShare), &toExams)) return 1;
      const double ab = appSwitch(kPracticeItem, "/ueben", kSidebarPageShare);
      if (!pair(ab, refSwitch("practice", kSidebarPageShare), &fromExams)) return 1;
    }
  }

  std::printf("hub_switch_bench: click to first frame, 1280x720, %d rounds (medians, least..greatest)\n", rounds);
  if (sidebar) {
    std::printf("  sidebar clicks; the exams catalogue maps %d widgets, the reference's page %d\n", examsWidgets,
                ref.pageWidgets());
    firstExams.print("practice hub -> exams, first visit");
    toExams.print("practice hub -> exams, seen before");
    fromExams.print("exams -> practice hub");
  }
  if (cards) {
    std::printf("  the practice hub's cards over %zu module hubs\n", std::size(kHubs));
    firstOut.print("practice hub -> module hub, first visit");
    out.print("practice hub -> module hub, seen before");
    back.print("module hub -> practice hub (sidebar)");
  }
  if (unseen) std::printf("  %d switches showed no frame repainting the page\n", unseen);
  return 0;
}
