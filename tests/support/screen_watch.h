#pragma once
// Watches what a started program shows on the X server: when its top-level window is mapped,
// each frame it paints into it (XDamage), and whether a frame is blank: its middle (where a
// page shows, between bars and banners at the edges) one colour throughout. Used by the
// start-up test and the start-up and idle benchmarks.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvani::testing {

using WatchClock = std::chrono::steady_clock;

// An X server of our own (Xvfb) on a free display, ended with the object. A white root
// window by default, so that a mapped window nobody painted yet is told apart from one
// painted black.
class OwnXServer {
 public:
  explicit OwnXServer(int width = 1280, int height = 800, bool whiteRoot = true);
  ~OwnXServer();
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  bool ok() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }  // ":N"
  pid_t pid() const { return pid_; }
  Display* display() const { return display_; }  // kept open for the server's life

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

struct FrameWatch {
  Window window = 0;
  double mappedMs = -1;   // from the start time given, to the window being mapped
  double contentMs = -1;  // to the first painted frame whose middle is not blank
  int frames = 0;         // frames looked at (damage events and polls)
  int blankFrames = 0;    // of them, blank in `blank` colour
  double blankAtMs = -1;  // the first such frame
  std::string error;
};

struct FrameWatchOptions {
  double timeoutMs = 20000;
  // Keep looking this long after the first frame with content.
  double afterContentMs = 0;
  // A frame whose middle is entirely this colour (0xRRGGBB) is counted; none: never.
  std::optional<std::uint32_t> blank;
  // Also look between damage events, every this many ms (0: only on damage).
  double pollMs = 0;
  // Saves every frame looked at here (frame-NNN-<ms>.ppm) to see what a start shows.
  std::string saveFramesTo;
};

// Waits for `pid`'s top-level window (by _NET_WM_PID) on `dpy` and watches its frames.
// `t0` is when the program was started. Select input on the root before starting the
// program: call beginWatch() first.
void beginWatch(Display* dpy);
FrameWatch watchFrames(Display* dpy, pid_t pid, WatchClock::time_point t0, const FrameWatchOptions& options);

// A window of its own over the whole screen (override-redirect: no window manager moves it),
// as another program's would cover the learner's window; XDestroyWindow reveals it again.
Window coverScreen(Display* dpy, int width, int height);

// One grab of a window: whether it is a single colour, and which (0xRRGGBB); the same for
// its middle (the centre three quarters across, the centre fifth down).
struct Grab {
  bool ok = false;
  bool uniform = false;
  std::uint32_t color = 0;
  bool middleUniform = false;
  std::uint32_t middleColor = 0;
  int width = 0, height = 0;
};
Grab grabWindow(Display* dpy, Window w);
// Writes the window's current content as a binary PPM; false when it cannot be read.
bool saveWindowPpm(Display* dpy, Window w, const std::string& path);

// What the started app says of its first page through its state probe (the socket it was
// given in SORVANI_STATE_PROBE): when that page was first painted whole (every text and
// button at full opacity), in ms from `t0`, and how many painted frames showed it before.
// Asks until the app knows or `limitMs` has passed (ms stays -1).
struct PageWhole {
  double ms = -1;
  int fadedFrames = -1;
  std::string route;
};
PageWhole waitPageWhole(const std::string& probeSocket, WatchClock::time_point t0, double limitMs);

// A throw-away home directory (HOME and the XDG directories), removed with the object.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& dir() const { return dir_; }
  // HOME=..., XDG_DATA_HOME=..., XDG_CONFIG_HOME=..., XDG_CACHE_HOME=...
  std::vector<std::string> env() const;
  // Writes a file under $XDG_DATA_HOME (directories made as needed).
  void writeData(const std::string& relativePath, const std::string& content) const;
  // Sets `key` to true in the JSON object of that file, keeping what else it holds (a file
  // that is missing or holds no object starts empty).
  void setDataFlag(const std::string& relativePath, const std::string& key) const;

 private:
  std::string dir_;
};

// Starts `argv` with `env` added to this process's environment; -1 on failure.
pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// CPU seconds used so far by a process (user + system, its own threads) from /proc.
double processCpuSeconds(pid_t pid);
// Resident, private (clean + dirty) and anonymous (heap, stacks, copied-on-write data) memory
// of a process in KiB from smaps_rollup.
struct Memory {
  long rssKb = -1;
  long privateKb = -1;
  long anonKb = -1;
};
Memory processMemory(pid_t pid);

}  // namespace sorvani::testing
