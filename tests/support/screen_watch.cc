/*
 * Starts a private Xvfb, launches a program with a chosen environment, times what its window shows
 * and reads its CPU and memory use from /proc. beginWatch has to run before the program starts,
 * because watchFrames learns of the window from the root's map events; it then grabs the window
 * after damage or on a poll and classes each grab by whether its middle is one colour.
 * waitPageWhole asks the program itself over a Unix socket and counts from the same t0, so both
 * kinds of times compare. TempHome supplies the variables that spawnWith puts in place of the
 * inherited ones.
 */
#include "support/screen_watch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

namespace sorvani::testing {

namespace {

double msSince(WatchClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(WatchClock::now() - t0).count();
}

pid_t windowPid(Display* dpy, Window w) {
  Atom atom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* prop = nullptr;
  pid_t pid = -1;
  // Xlib delivers 32-bit property items as unsigned long, eight bytes each on 64-bit Linux, so the
  // value is read through that type. A window without the property leaves pid at -1.
  if (XGetWindowProperty(dpy, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &prop) == Success &&
      prop && n == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop));
  }
  if (prop) XFree(prop);
  return pid;
}

// A window may go away between the event and the request: such errors are expected here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

OwnXServer::OwnXServer(int width, int height, bool whiteRoot) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // With -displayfd the server picks a free display itself and writes its number and a newline to
  // the pipe, so servers started in parallel do not collide. -noreset keeps its state when the
  // last client leaves.
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  if (whiteRoot) args.push_back("-wr");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Nothing of the test's output pipes goes to the server: a test runner waits for them.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before the read loop: while it is open, a server that dies
  // at start gives no end of file and the loop hangs.
  close(fds[1]);
  if (rc != 0) {
    // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling a
    // stranger.
    pid_ = -1;
    close(fds[0]);
    return;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // End of file without a digit means the server quit early. pid_ stays set so the destructor
  // still reaps it, while ok() is false.
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
}

OwnXServer::~OwnXServer() {
  // Disconnect before the kill: Xlib ends the whole process by default when a server vanishes
  // under an open connection.
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void beginWatch(Display* dpy) {
  // The handler is process-wide. Xlib's default one exits on the first error, such as BadWindow
  // for a window just closed.
  XSetErrorHandler(ignoreErrors);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, True);  // drop what came before
}

namespace {
// Whether the pixels of a rectangle of the image are all one colour, and which.
bool uniformIn(XImage* im, int x0, int y0, int x1, int y1, std::uint32_t& color) {
  // Written even when the result is false, and then holds the first pixel's colour. x1 and y1 are
  // exclusive, and (x0, y0) must lie inside the image.
  color = static_cast<std::uint32_t>(XGetPixel(im, x0, y0)) & 0xFFFFFF;
  for (int y = y0; y < y1; ++y) {
    // Reading 32-bit rows directly saves a call per pixel, but relies on the image having this
    // machine's byte order. The mask drops the top byte, which is no part of the colour.
    if (im->bits_per_pixel == 32) {
      auto* row = reinterpret_cast<const std::uint32_t*>(im->data + y * im->bytes_per_line);
      for (int x = x0; x < x1; ++x) {
        if ((row[x] & 0xFFFFFF) != color) return false;
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        if ((XGetPixel(im, x, y) & 0xFFFFFF) != color) return false;
      }
    }
  }
  return true;
}
}  // namespace

Window coverScreen(Display* dpy, int width, int height) {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(dpy, cover);
  XFlush(dpy);
  return cover;
}

Grab grabWindow(Display* dpy, Window w) {
  Grab g;
  XWindowAttributes wa;
  // XGetImage on an unmapped window is an error. The window can still go between the two requests,
  // hence the null check after it.
  if (!XGetWindowAttributes(dpy, w, &wa) || wa.map_state != IsViewable) return g;
  XImage* im = XGetImage(dpy, w, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
  if (!im) return g;
  g.ok = true;
  g.width = wa.width;
  g.height = wa.height;
  // For a 1280x800 window this is x 160 to 1119 and y 320 to 479.
  g.middleUniform = uniformIn(im, wa.width / 8, wa.height * 2 / 5, wa.width * 7 / 8, wa.height * 3 / 5, g.middleColor);
  // The full scan runs only if the middle passed. On either path color ends up as the top left
  // pixel.
  g.uniform = g.middleUniform && uniformIn(im, 0, 0, wa.width, wa.height, g.color);
  if (!g.middleUniform) g.color = static_cast<std::uint32_t>(XGetPixel(im, 0, 0)) & 0xFFFFFF;
  XDestroyImage(im);
  return g;
}

bool saveWindowPpm(Display* dpy, Window w, const std::string& path) {
  XWindowAttributes wa;
  if (!XGetWindowAttributes(dpy, w, &wa) || wa.map_state != IsViewable) return false;
  XImage* im = XGetImage(dpy, w, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
  if (!im) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << wa.width << " " << wa.height << "\n255\n";
  for (int y = 0; y < wa.height; ++y) {
    for (int x = 0; x < wa.width; ++x) {
      unsigned long p = XGetPixel(im, x, y);
      char rgb[3] = {static_cast<char>((p >> 16) & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                     static_cast<char>(p & 0xFF)};
      out.write(rgb, 3);
    }
  }
  XDestroyImage(im);
  return static_cast<bool>(out);
}

FrameWatch watchFrames(Display* dpy, pid_t pid, WatchClock::time_point t0, const FrameWatchOptions& o) {
  FrameWatch r;
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    r.error = "the X server has no DAMAGE extension";
    return r;
  }
  Damage damage = 0;
  double lastPoll = 0;
  // `at` is when the damage was noticed, not when the grab finished. A window that cannot be
  // grabbed is not counted as a frame.
  auto look = [&](double at) {
    Grab g = grabWindow(dpy, r.window);
    if (!g.ok) return;
    ++r.frames;
    if (!o.saveFramesTo.empty()) {
      char name[64];
      // Frame 7 at 123.4 ms becomes /frame-007-0123.4.ppm. The directory must exist already.
      std::snprintf(name, sizeof name, "/frame-%03d-%06.1f.ppm", r.frames, at);
      saveWindowPpm(dpy, r.window, o.saveFramesTo + name);
    }
    if (o.blank && g.middleUniform && g.middleColor == *o.blank) {
      if (r.blankFrames++ == 0) r.blankAtMs = at;
    }
    if (!g.middleUniform && r.contentMs < 0) r.contentMs = at;
  };
  while (true) {
    double now = msSince(t0);
    // Running out of time after content was found, during afterContentMs, ends the watch without
    // an error.
    if (now > o.timeoutMs) {
      if (r.window == 0) r.error = "no window within the time-out";
      else if (r.contentMs < 0) r.error = "no frame with content within the time-out";
      break;
    }
    if (r.contentMs >= 0 && now > r.contentMs + o.afterContentMs) break;
    bool dirty = false;
    double dirtyAt = 0;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && r.window == 0 && windowPid(dpy, ev.xmap.window) == pid) {
        r.window = ev.xmap.window;
        r.mappedMs = msSince(t0);
        // ReportNonEmpty sends one event when the damage stops being empty, then stays silent
        // until it is subtracted.
        damage = XDamageCreate(dpy, r.window, XDamageReportNonEmpty);
        dirty = true;  // what the window shows before its first paint counts too
        dirtyAt = r.mappedMs;
      } else if (damage && ev.type == damageEvent + XDamageNotify) {
        // Emptied before the grab, so that painting during the grab raises a new event instead of
        // being lost.
        XDamageSubtract(dpy, damage, None, None);
        // Several events drained together give one look, dated by the first.
        if (!dirty) dirtyAt = msSince(t0);
        dirty = true;
      }
    }
    if (r.window && dirty) {
      look(dirtyAt);
      lastPoll = msSince(t0);
    } else if (r.window && o.pollMs > 0 && msSince(t0) - lastPoll >= o.pollMs) {
      look(msSince(t0));
      lastPoll = msSince(t0);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  if (damage) XDamageDestroy(dpy, damage);
  XSync(dpy, False);
  return r;
}

namespace {

// One request line to a state probe and its answer line; "" when nobody answers.
std::string askProbe(const std::string& socketPath, const std::string& request) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string line = request + "\n";
    if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char c;
      while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace

PageWhole waitPageWhole(const std::string& probeSocket, WatchClock::time_point t0, double limitMs) {
  PageWhole out;
  auto until = WatchClock::now() + std::chrono::microseconds(static_cast<long long>(limitMs * 1000));
  for (; WatchClock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    // No answer or a broken one parses to a discarded value instead of throwing; it is no object,
    // so the loop sleeps and asks again.
    auto j = nlohmann::json::parse(askProbe(probeSocket, "whole"), nullptr, false);
    if (!j.is_object() || !j.value("whole", nlohmann::json()).is_number()) continue;
    // The probe's clock is the monotonic one, as steady_clock's.
    const auto t0us = std::chrono::duration_cast<std::chrono::microseconds>(t0.time_since_epoch()).count();
    // Both are microseconds of one clock: 5250000 less a t0 of 5000000 gives 250.0 ms.
    out.ms = (j["whole"].get<long long>() - t0us) / 1000.0;
    out.fadedFrames = j.value("fadedFrames", -1);
    out.route = j.value("route", "");
    break;
  }
  return out;
}

TempHome::TempHome() {
  char tmpl[] = "/tmp/sorvani-home-XXXXXX";
  if (mkdtemp(tmpl)) dir_ = tmpl;
  for (auto sub : {"/.local/share", "/.config", "/.cache"}) {
    std::filesystem::create_directories(dir_ + sub);
  }
}

TempHome::~TempHome() {
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> TempHome::env() const {
  return {"HOME=" + dir_, "XDG_DATA_HOME=" + dir_ + "/.local/share", "XDG_CONFIG_HOME=" + dir_ + "/.config",
          "XDG_CACHE_HOME=" + dir_ + "/.cache"};
}

void TempHome::writeData(const std::string& relativePath, const std::string& content) const {
  // The path must be relative: an absolute right-hand side would replace the home directory in
  // this join.
  std::filesystem::path p = std::filesystem::path(dir_) / ".local/share" / relativePath;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << content;
}

void TempHome::setDataFlag(const std::string& relativePath, const std::string& key) const {
  auto data = nlohmann::json::object();
  // The stream's scope ends with the if, so the file is closed before writeData truncates it.
  if (std::ifstream in(std::filesystem::path(dir_) / ".local/share" / relativePath); in) {
    data = nlohmann::json::parse(in, nullptr, false);
    if (!data.is_object()) data = nlohmann::json::object();
  }
  data[key] = true;
  writeData(relativePath, data.dump());
}

pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    // The key keeps its '=', so HOME= does not match HOMEPAGE=. Overridden variables are left out,
    // giving the child one value per name.
    auto key = s.substr(0, s.find('=') + 1);
    bool replaced = false;
    for (auto& x : env) replaced = replaced || x.rfind(key, 0) == 0;
    if (!replaced) envs.push_back(s);
  }
  for (auto& x : env) envs.push_back(x);
  std::vector<char*> a, e;
  // The pointer arrays refer into args and envs, so neither may change before the spawn.
  std::vector<std::string> args = argv;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : envs) e.push_back(s.data());
  e.push_back(nullptr);
  pid_t pid;
  // There is no PATH search here, so argv[0] must be a path. The caller has to reap the child.
  if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return -1;
  return pid;
}

double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name may itself contain spaces and brackets, so the fields are counted from the
  // last ')'.
  auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  // Fields after the name: state(3) ... utime(14) stime(15).
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  // Both counts are clock ticks: 250 at 100 per second are 2.5 s.
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

Memory processMemory(pid_t pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  long clean = 0, dirty = 0;
  bool any = false;
  while (std::getline(in, line)) {
    auto value = [&](const char* key) { return std::atol(line.c_str() + std::strlen(key)); };
    if (line.rfind("Rss:", 0) == 0) m.rssKb = value("Rss:");
    if (line.rfind("Private_Clean:", 0) == 0) clean = value("Private_Clean:"), any = true;
    if (line.rfind("Private_Dirty:", 0) == 0) dirty = value("Private_Dirty:"), any = true;
    if (line.rfind("Anonymous:", 0) == 0) m.anonKb = value("Anonymous:");
  }
  // Without either line the value stays -1, which tells "unknown" from 0 KiB.
  if (any) m.privateKb = clean + dirty;
  return m;
}

}  // namespace sorvani::testing
