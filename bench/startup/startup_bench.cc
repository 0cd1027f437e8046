// Starts each program in turn, times exec -> its top-level window being mapped (watched on
// the X server), reads its resident memory at that moment, then ends it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double ms;
  long rssKb;
};

long rssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

pid_t windowPid(Display* dpy, Window w) {
  static Atom atom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* prop = nullptr;
  pid_t pid = -1;
  if (XGetWindowProperty(dpy, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &prop) == Success &&
      prop && n == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop));
  }
  if (prop) XFree(prop);
  return pid;
}

bool runOnce(Display* dpy, const char* program, Sample& out) {
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, True);  // drop old events

  char* argv[] = {const_cast<char*>(program), nullptr};
  auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    std::perror(program);
    return false;
  }
  bool mapped = false;
  auto deadline = t0 + std::chrono::seconds(30);
  while (!mapped && Clock::now() < deadline) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && windowPid(dpy, ev.xmap.window) == pid) {
        out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        out.rssKb = rssKb(pid);
        mapped = true;
        break;
      }
    }
    if (!mapped) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "%s exited before showing a window\n", program);
        return false;
      }
      usleep(200);
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return mapped;
}

void report(const char* name, std::vector<Sample> s) {
  std::sort(s.begin(), s.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  double mean = 0, rss = 0;
  for (auto& x : s) mean += x.ms, rss += x.rssKb;
  mean /= s.size();
  rss /= s.size();
  std::printf("%-8s runs=%zu  to-window ms: median %.1f  mean %.1f  min %.1f  max %.1f   RSS at window: %.1f MiB\n",
              name, s.size(), s[s.size() / 2].ms, mean, s.front().ms, s.back().ms, rss / 1024.0);
}

double median(std::vector<Sample> s) {
  std::sort(s.begin(), s.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  return s[s.size() / 2].ms;
}

double meanRss(const std::vector<Sample>& s) {
  double r = 0;
  for (auto& x : s) r += x.rssKb;
  return r / s.size();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  const char* sorvani = SORVANI_RUNNER;
  const char* bare = BARE_GTK_WINDOW;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--sorvani") && i + 1 < argc) sorvani = argv[++i];
    else if (!std::strcmp(argv[i], "--bare") && i + 1 < argc) bare = argv[++i];
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "no X display (run under xvfb-run)\n");
    return 2;
  }
  std::string app = std::string(sorvani).substr(0, std::string(sorvani).rfind('/')) + "/lib/libapp.so";
  if (access(app.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "warning: %s is missing: timing the runner without the app (build `app`)\n", app.c_str());
  }
  setenv("NO_AT_BRIDGE", "1", 1);
  std::vector<Sample> a, b;
  // One warm-up each (page cache, fontconfig cache), then alternate so drift hits both.
  Sample warm;
  if (!runOnce(dpy, bare, warm) || !runOnce(dpy, sorvani, warm)) return 1;
  for (int i = 0; i < runs; ++i) {
    Sample s;
    if (!runOnce(dpy, bare, s)) return 1;
    b.push_back(s);
    if (!runOnce(dpy, sorvani, s)) return 1;
    a.push_back(s);
  }
  report("bare", b);
  report("sorvani", a);
  std::printf("ratio sorvani/bare: time %.2f  memory %.2f\n", median(a) / median(b), meanRss(a) / meanRss(b));
  XCloseDisplay(dpy);
  return 0;
}
