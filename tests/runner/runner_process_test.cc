// Whole-process runner tests: the test bundle's runner with a test app library.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#ifdef SORVANI_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "read_only_folder.h"
#include "sorvani/async/run.h"
#include "support/time_scale.h"

using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::async::runUntil;

namespace {

// How long a wait on a child process may take: the sanitizers slow every start several times,
// and CI runs this suite beside the end-to-end walks.
std::chrono::seconds within(std::chrono::seconds s) { return s * sorvani::testing::timeScale(); }

// What sets a start apart beyond its data folder.
struct Setting {
  bool display = true;                    // false: without one (what it would show, only stderr says)
  bool readOnly = false;                  // the process meets 0555 folders as read-only, also as root
  std::optional<std::string> runtimeDir;  // its XDG_RUNTIME_DIR ("" unsets it); the test's own when none
  int busyStart = 0;                      // seconds its start holds the main loop after entry
};

class Instance {
 public:
  // `data`: the XDG_DATA_HOME of the instance; one of its own when empty (one app runs per
  // data folder). Its stderr goes to <dir>/<name>.err.
  Instance(const std::string& dir, const std::string& name, const std::vector<std::string>& args, bool close,
           const std::string& data = {}, const Setting& setting = {})
      : report_(dir + "/" + name + ".json"), err_(dir + "/" + name + ".err") {
    g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_set_stderr_file_path(launcher, err_.c_str());
    if (!setting.display) g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
    if (setting.readOnly)
      g_subprocess_launcher_set_child_setup(launcher, &sorvani::testing::withoutModeOverride, nullptr, nullptr);
    if (setting.runtimeDir && setting.runtimeDir->empty()) {
      g_subprocess_launcher_unsetenv(launcher, "XDG_RUNTIME_DIR");
    } else if (setting.runtimeDir) {
      g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", setting.runtimeDir->c_str(), TRUE);
    }
    g_subprocess_launcher_setenv(launcher, "SORVANI_TEST_REPORT", report_.c_str(), TRUE);
    if (setting.busyStart > 0) {
      g_subprocess_launcher_setenv(launcher, "SORVANI_TEST_BUSY_START", std::to_string(setting.busyStart).c_str(),
                                   TRUE);
    } else {
      g_subprocess_launcher_unsetenv(launcher, "SORVANI_TEST_BUSY_START");
    }
    const std::string home = data.empty() ? dir + "/" + name + "-data" : data;
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", home.c_str(), TRUE);
    if (close) {
      g_subprocess_launcher_setenv(launcher, "SORVANI_TEST_CLOSE", "1", TRUE);
    } else {
      g_subprocess_launcher_unsetenv(launcher, "SORVANI_TEST_CLOSE");
    }
    std::vector<const char*> argv{TEST_BUNDLE_RUNNER};
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    g_autoptr(GError) error = nullptr;
    proc_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    if (!proc_) throw std::runtime_error(error->message);
    g_subprocess_wait_async(
        proc_, nullptr, [](GObject*, GAsyncResult*, gpointer data) { *static_cast<bool*>(data) = true; },
        exited_.get());
  }
  ~Instance() {
    if (!*exited_) {
      g_subprocess_force_exit(proc_);
      runUntil([&] { return *exited_; }, within(5s));
    }
    g_object_unref(proc_);
  }

  // The report once the app has seen "first-frame".
  json waitForFirstFrame() {
    json j;
    runUntil(
        [&] {
          g_autofree gchar* text = nullptr;
          if (!g_file_get_contents(report_.c_str(), &text, nullptr, nullptr)) return false;
          j = json::parse(text, nullptr, false);
          return j.is_object() && j.contains("firstFrame");
        },
        within(20s));
    return j;
  }
  bool waitForExit() {
    return runUntil([&] { return *exited_; }, within(20s));
  }
  // The report as it is now (null before the app wrote one).
  json report() const {
    g_autofree gchar* text = nullptr;
    if (!g_file_get_contents(report_.c_str(), &text, nullptr, nullptr)) return nullptr;
    return json::parse(text, nullptr, false);
  }
  std::string stderrText() const {
    g_autofree gchar* text = nullptr;
    return g_file_get_contents(err_.c_str(), &text, nullptr, nullptr) ? text : "";
  }
  bool exited() const { return *exited_; }
  int exitStatus() const { return g_subprocess_get_if_exited(proc_) ? g_subprocess_get_exit_status(proc_) : -1; }
  int pid() const { return atoi(g_subprocess_get_identifier(proc_)); }
  void terminate() { g_subprocess_send_signal(proc_, SIGTERM); }
  void kill() { g_subprocess_send_signal(proc_, SIGKILL); }

 private:
  std::string report_;
  std::string err_;
  GSubprocess* proc_ = nullptr;
  std::shared_ptr<bool> exited_ = std::make_shared<bool>(false);
};

class RunnerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = g_dir_make_tmp("runner-XXXXXX", nullptr); }
  void TearDown() override {
    g_autofree gchar* cmd = g_strdup_printf("rm -rf '%s'", dir_);
    g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr);
    g_free(dir_);
  }
  gchar* dir_ = nullptr;
};

void expectSorvaniWindow(const json& w) {
  EXPECT_TRUE(w.value("title", json()) == "Sorvani" || w.value("headerBarTitle", json()) == "Sorvani") << w;
  EXPECT_EQ(w["defaultWidth"], 1280);
  EXPECT_EQ(w["defaultHeight"], 720);
}

TEST_F(RunnerProcessTest, ArgumentsReachTheAppAndTheWindowAppearsOnFirstFrame) {
  Instance app(dir_, "a", {"--eins", "zwei drei"}, /*close=*/true);
  json r = app.waitForFirstFrame();
  ASSERT_TRUE(r.contains("firstFrame")) << r;

  // Everything after the program name, unchanged and in order.
  EXPECT_EQ(r["args"], json::array({"--eins", "zwei drei"}));
  EXPECT_EQ(r["rootIsView"], true);
  EXPECT_EQ(r["audioPlayerServed"], true);  // plugins are registered before the app starts

  EXPECT_EQ(r["atEntry"]["visible"], false);
  EXPECT_EQ(r["atEntry"]["mapped"], false);
  expectSorvaniWindow(r["atEntry"]);
  EXPECT_EQ(r["firstFrame"]["visible"], true);
  EXPECT_EQ(r["firstFrame"]["mapped"], true);

  ASSERT_TRUE(app.waitForExit());
  EXPECT_EQ(app.exitStatus(), 0);
}

TEST_F(RunnerProcessTest, WithoutArgumentsTheAppGetsAnEmptyList) {
  Instance app(dir_, "a", {}, true);
  json r = app.waitForFirstFrame();
  EXPECT_EQ(r["args"], json::array());
  ASSERT_TRUE(app.waitForExit());
  EXPECT_EQ(app.exitStatus(), 0);
}

#ifdef SORVANI_HAVE_X11
// Top-level X windows of `pid` that are mapped, with their names (also inside the frames
// a window manager puts around them).
std::vector<std::string> viewableWindowsOf(int pid) {
  std::vector<std::string> names;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return names;
  // A window may go away while the tree is walked (a window manager's frame, another test's
  // app): Xlib's default handler would end this process and leave the apps running.
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
  std::function<void(Window, int)> visit = [&](Window w, int depth) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* prop = nullptr;
      if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                             &prop) == Success &&
          prop && count == 1 && static_cast<int>(*reinterpret_cast<unsigned long*>(prop)) == pid) {
        XWindowAttributes attrs;
        char* name = nullptr;
        if (XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable) {
          XFetchName(dpy, children[i], &name);
          names.push_back(name ? name : "");
          if (name) XFree(name);
        }
      } else if (depth < 2) {
        visit(children[i], depth + 1);
      }
      if (prop) XFree(prop);
    }
    if (children) XFree(children);
  };
  if (pidAtom != None) visit(DefaultRootWindow(dpy), 1);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  XCloseDisplay(dpy);
  return names;
}
#endif

TEST_F(RunnerProcessTest, TwoInstancesOnTwoDataFoldersRunSideBySide) {
  Instance a(dir_, "a", {"first"}, false, std::string(dir_) + "/data-a");
  Instance b(dir_, "b", {"second"}, false, std::string(dir_) + "/data-b");
  json ra = a.waitForFirstFrame();
  json rb = b.waitForFirstFrame();
  ASSERT_TRUE(ra.contains("firstFrame") && rb.contains("firstFrame"));
  EXPECT_EQ(ra["args"], json::array({"first"}));
  EXPECT_EQ(rb["args"], json::array({"second"}));
  EXPECT_NE(ra["pid"], rb["pid"]);
  // Neither forwarded its command line to the other and quit: both are still running.
  EXPECT_FALSE(a.exited());
  EXPECT_FALSE(b.exited());
#ifdef SORVANI_HAVE_X11
  // A window manager may still be framing a window after its first frame: poll, with a deadline.
  auto viewableSoon = [](int pid) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
      names = viewableWindowsOf(pid);
      if (names == std::vector<std::string>{"Sorvani"}) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return names;
  };
  EXPECT_EQ(viewableSoon(a.pid()), std::vector<std::string>{"Sorvani"});
  EXPECT_EQ(viewableSoon(b.pid()), std::vector<std::string>{"Sorvani"});
#endif
  a.terminate();
  b.terminate();
  ASSERT_TRUE(a.waitForExit());
  ASSERT_TRUE(b.waitForExit());
  EXPECT_EQ(a.exitStatus(), 0);
  EXPECT_EQ(b.exitStatus(), 0);
}

// What a folder holds: every entry below it with its size and modification time.
std::map<std::string, std::tuple<std::uintmax_t, long long>> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::tuple<std::uintmax_t, long long>> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0)
      out[it->path().string()] = {static_cast<std::uintmax_t>(st.st_size),
                                  static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return out;
}

TEST_F(RunnerProcessTest, ALaterStartOnTheSameDataFolderHandsItsLinkToTheRunningAppAndEnds) {
  const std::string data = std::string(dir_) + "/data";
  Instance a(dir_, "a", {"first"}, false, data);
  ASSERT_TRUE(a.waitForFirstFrame().contains("firstFrame"));
  const auto before = snapshot(data);
  ASSERT_FALSE(before.empty());  // the lock of the running app
  // As the desktop entry's Exec line gives them (%u); the second start has no link at all.
  const std::vector<std::vector<std::string>> starts = {
      {"zarn://verify-email?token=abc"}, {"--flag", "not a link", "zarn://reset-password"}, {}};
  json wanted = json::array();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    Instance later(dir_, "later" + std::to_string(i), starts[i], false, data);
    ASSERT_TRUE(later.waitForExit());
    EXPECT_EQ(later.exitStatus(), 0);
    // The later start never ran the app: no report, nothing changed in the data folder.
    EXPECT_TRUE(later.report().is_null());
    EXPECT_EQ(snapshot(data), before);
    for (const auto& arg : starts[i])
      if (arg.find("://") != std::string::npos) wanted.push_back(arg);
    EXPECT_TRUE(runUntil([&] { return a.report().value("links", json()) == wanted; }, within(10s))) << a.report();
  }
  EXPECT_FALSE(a.exited());
  a.terminate();
  ASSERT_TRUE(a.waitForExit());
  EXPECT_EQ(a.exitStatus(), 0);

  // Once the first has ended, a start on the folder runs the app itself.
  Instance next(dir_, "next", {"zarn://reset-password"}, true, data);
  json r = next.waitForFirstFrame();
  EXPECT_EQ(r["args"], json::array({"zarn://reset-password"}));
  ASSERT_TRUE(next.waitForExit());
  EXPECT_EQ(next.exitStatus(), 0);
}

TEST_F(RunnerProcessTest, ALaterStartWaitsForAHolderThatIsStillOpeningItsWindow) {
  // The holder's start takes longer than a running copy gets to answer (a slow machine's first
  // start, a double-click): the later start must hand over, not call it frozen.
  const std::string data = std::string(dir_) + "/data";
  Instance a(dir_, "a", {}, false, data, {.busyStart = 8});
  ASSERT_TRUE(runUntil([&] { return a.report().contains("atEntry"); }, within(20s))) << a.stderrText();
  const std::string link = "zarn://verify-email?token=1";
  Instance later(dir_, "later", {link}, false, data, {.display = false});
  ASSERT_TRUE(runUntil([&] { return later.exited(); }, within(30s)));
  EXPECT_EQ(later.exitStatus(), 0) << later.stderrText();
  EXPECT_TRUE(runUntil([&] { return a.report().value("links", json()) == json::array({link}); }, within(10s)))
      << a.report();
  a.terminate();
  ASSERT_TRUE(a.waitForExit());
}

TEST_F(RunnerProcessTest, AStartThatCannotTakeTheLockAndFindsNoOneToHandOverToWritesNothing) {
  // The folder is held (by this test) and nobody listens for hand-overs.
  const auto folder = std::filesystem::path(dir_) / "data" / "sorvani";
  std::filesystem::create_directories(folder);
  const int fd = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto before = snapshot(folder);

  // Headless: with a display it tells the learner in a window first (frozen_holder_test).
  Instance later(dir_, "later", {"zarn://verify-email?token=abc"}, true, std::string(dir_) + "/data",
                 {.display = false});
  ASSERT_TRUE(later.waitForExit());
  EXPECT_EQ(later.exitStatus(), 1);
  EXPECT_TRUE(later.report().is_null());
  EXPECT_EQ(snapshot(folder), before);
  ::close(fd);
}

TEST_F(RunnerProcessTest, TheHolderRemovesWhatKilledWritesLeftAndALaterStartTouchesNothing) {
  namespace fs = std::filesystem;
  const std::string data = std::string(dir_) + "/data";
  const fs::path folder = fs::path(data) / "sorvani";
  fs::create_directories(folder);
  // Writers killed half-way: their pids name no process any more.
  std::vector<fs::path> stale;
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    stale.push_back(folder / ("preferences.json.tmp." + std::to_string(pid) + ".0000000" + std::to_string(i)));
    g_file_set_contents(stale.back().c_str(), std::string(256 * 1024, 'x').c_str(), -1, nullptr);
  }
  g_file_set_contents((folder / "preferences.json").c_str(), "{\"kept\":1}", -1, nullptr);

  Instance a(dir_, "a", {}, false, data);
  ASSERT_TRUE(a.waitForFirstFrame().contains("firstFrame"));
  for (const auto& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
  g_autofree gchar* store = nullptr;
  ASSERT_TRUE(g_file_get_contents((folder / "preferences.json").c_str(), &store, nullptr, nullptr));
  EXPECT_STREQ(store, "{\"kept\":1}");

  // One left while the holder runs is the holder's to judge, not a later start's.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  const auto late = folder / ("preferences.json.tmp." + std::to_string(pid) + ".0000000a");
  g_file_set_contents(late.c_str(), "{}", -1, nullptr);
  Instance later(dir_, "later", {}, false, data);
  ASSERT_TRUE(later.waitForExit());
  EXPECT_EQ(later.exitStatus(), 0);
  EXPECT_TRUE(fs::exists(late));
  a.terminate();
  ASSERT_TRUE(a.waitForExit());
}

// A data folder that is not writable (0555, or missing under a data home that is): the lock
// lives in the runtime folder instead, and the folder is left as it was.
class ReadOnlyFolderTest : public RunnerProcessTest {
 protected:
  void SetUp() override {
    RunnerProcessTest::SetUp();
    const auto probe = std::filesystem::path(dir_) / "probe";
    std::filesystem::create_directory(probe);
    std::filesystem::permissions(probe, static_cast<std::filesystem::perms>(0555));
    if (!sorvani::testing::refusesStartedProcesses(probe)) GTEST_SKIP() << "root's power over mode bits stays here";
  }
  void TearDown() override {
    g_autofree gchar* cmd = g_strdup_printf("chmod -R u+w '%s'", dir_);
    g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr);
    RunnerProcessTest::TearDown();
  }

  // A data home whose app folder (`withFolder`) or whose self is read-only, and a fresh
  // runtime folder; returns the data home.
  std::string readOnlyData(const std::string& name, bool withFolder) {
    namespace fs = std::filesystem;
    const fs::path home = fs::path(dir_) / name;
    fs::create_directories(home);
    runtime_ = std::string(dir_) + "/" + name + "-run";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    if (withFolder) {
      fs::create_directories(home / "sorvani");
      g_file_set_contents((home / "sorvani" / "preferences.json").c_str(), "{\"kept\":1}", -1, nullptr);
      fs::permissions(home / "sorvani", static_cast<fs::perms>(0555));
    } else {
      fs::permissions(home, static_cast<fs::perms>(0555));
    }
    return home.string();
  }
  Setting readOnly() const { return {.readOnly = true, .runtimeDir = runtime_}; }
  // What the runtime folder holds for the lock: names with their permissions.
  std::map<std::string, std::filesystem::perms> runtimeEntries() const {
    std::map<std::string, std::filesystem::perms> out;
    const auto own = std::filesystem::path(runtime_) / "sorvani-instances";
    std::error_code ec;
    out["."] = std::filesystem::status(own, ec).permissions() & std::filesystem::perms::all;
    for (const auto& e : std::filesystem::directory_iterator(own, ec))
      out[e.path().extension().string()] = std::filesystem::symlink_status(e.path()).permissions();
    return out;
  }

  std::string runtime_;
};

TEST_F(ReadOnlyFolderTest, TwoStartsAtOnceLeaveOneAndEveryLaterLinkReachesIt) {
  namespace fs = std::filesystem;
  using fs::perms;
  for (const bool withFolder : {true, false}) {
    SCOPED_TRACE(withFolder ? "read-only folder" : "no folder under a read-only data home");
    const std::string name = withFolder ? "ro" : "ro-home";
    const std::string data = readOnlyData(name, withFolder);
    const auto before = snapshot(data);
    const std::string first = "zarn://verify-email?token=1", second = "zarn://reset-password?token=2";
    auto a = std::make_unique<Instance>(dir_, name + "-a", std::vector{first}, false, data, readOnly());
    auto b = std::make_unique<Instance>(dir_, name + "-b", std::vector{second}, false, data, readOnly());
    // Two starts at once under the sanitizers, beside other work, may take a while to decide.
    ASSERT_TRUE(runUntil([&] { return a->exited() || b->exited(); }, within(20s)))
        << a->stderrText() << b->stderrText();
    if (a->exited()) std::swap(a, b);  // `a` runs on, `b` handed over
    ASSERT_TRUE(a->waitForFirstFrame().contains("firstFrame"));
    EXPECT_EQ(b->exitStatus(), 0) << b->stderrText();
    EXPECT_TRUE(b->report().is_null());
    const std::string handed = a->report()["args"] == json::array({first}) ? second : first;
    EXPECT_TRUE(runUntil([&] { return a->report().value("links", json()) == json::array({handed}); }, within(10s)))
        << a->report();

    // Another spelling of the same folder finds the same holder.
    const std::string link = std::string(dir_) + "/" + name + "-link";
    fs::create_directory_symlink(data, link);
    Instance later(dir_, name + "-later", {"zarn://reset-password?token=3"}, false, link + "/", readOnly());
    ASSERT_TRUE(later.waitForExit());
    EXPECT_EQ(later.exitStatus(), 0) << later.stderrText();
    EXPECT_TRUE(runUntil(
        [&] {
          return a->report().value("links", json()) == json::array({handed, "zarn://reset-password?token=3"});
        },
        within(10s)))
        << a->report();
    EXPECT_FALSE(a->exited());

    EXPECT_EQ(snapshot(data), before);
    const std::map<std::string, perms> privateOnly = {{".", perms::owner_all},
                                                      {".lock", perms::owner_read | perms::owner_write},
                                                      {".sock", perms::owner_read | perms::owner_write}};
    EXPECT_EQ(runtimeEntries(), privateOnly);
    for (const Instance* i : {a.get(), b.get(), &later})
      EXPECT_EQ(i->stderrText().find("WARNING"), std::string::npos) << i->stderrText();
    a->terminate();
    ASSERT_TRUE(a->waitForExit());
    EXPECT_EQ(a->exitStatus(), 0);
  }
}

TEST_F(ReadOnlyFolderTest, AHolderThatWasKilledLeavesALockTheNextStartTakesOver) {
  const std::string data = readOnlyData("ro", true);
  {
    Instance killed(dir_, "killed", {}, false, data, readOnly());
    ASSERT_TRUE(killed.waitForFirstFrame().contains("firstFrame"));
    killed.kill();
    ASSERT_TRUE(killed.waitForExit());
  }
  ASSERT_EQ(runtimeEntries().size(), 3u);  // its lock and socket stay behind

  Instance next(dir_, "next", {"zarn://verify-email?token=1"}, false, data, readOnly());
  json r = next.waitForFirstFrame();
  ASSERT_TRUE(r.contains("firstFrame")) << next.stderrText();
  EXPECT_EQ(r["args"], json::array({"zarn://verify-email?token=1"}));
  Instance later(dir_, "later", {"zarn://reset-password?token=2"}, false, data, readOnly());
  ASSERT_TRUE(later.waitForExit());
  EXPECT_EQ(later.exitStatus(), 0);
  EXPECT_TRUE(
      runUntil([&] { return next.report().value("links", json()) == json::array({"zarn://reset-password?token=2"}); },
               within(10s)))
      << next.report();
  next.terminate();
  ASSERT_TRUE(next.waitForExit());
}

TEST_F(ReadOnlyFolderTest, WithoutARuntimeFolderBothStartsRunAsBeforeAndSaySo) {
  const std::string data = readOnlyData("ro", true);
  const auto before = snapshot(data);
  // Unset, and a relative path (the variable must be absolute).
  for (const std::string runtime : {"", "run"}) {
    SCOPED_TRACE("XDG_RUNTIME_DIR=" + runtime);
    const Setting setting{.readOnly = true, .runtimeDir = runtime};
    Instance a(dir_, "a" + runtime, {}, false, data, setting);
    Instance b(dir_, "b" + runtime, {}, false, data, setting);
    ASSERT_TRUE(a.waitForFirstFrame().contains("firstFrame"));
    ASSERT_TRUE(b.waitForFirstFrame().contains("firstFrame"));
    for (const Instance* i : {&a, &b}) {
      EXPECT_FALSE(i->exited());
      EXPECT_NE(i->stderrText().find("is not writable and XDG_RUNTIME_DIR is not set"), std::string::npos)
          << i->stderrText();
    }
    a.terminate();
    b.terminate();
    ASSERT_TRUE(a.waitForExit() && b.waitForExit());
  }
  EXPECT_EQ(snapshot(data), before);
}

}  // namespace
