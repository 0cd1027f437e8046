// A later start whose running copy holds the data folder but does not answer: it says so to the
// learner in a window of its own (pressed away with the keyboard, as a learner would), ends with
// status 1 and leaves the folder as it was. Without a display only stderr says it.
// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "instance_lock.h"
#include "sorvani/async/run.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The viewable top-level window of `pid` (also inside a window manager's frame), if any.
std::optional<Window> windowOf(Display* dpy, int pid) {
  // With True the atom is only looked up, not created: if no client has named it yet, no window
  // can carry it, and the caller's next poll asks again.
  Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
  if (pidAtom == None) return std::nullopt;
  std::optional<Window> found;
  // A lambda cannot name itself, so the walk hands itself in as `self` to recurse.
  auto visit = [&](auto& self, Window w, int depth) -> void {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* prop = nullptr;
      // Asks for one 32-bit item. Xlib returns items of format 32 as unsigned long, also where
      // long has 64 bits, hence the cast before comparing with `pid`.
      if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                             &prop) == Success &&
          prop && count == 1 && static_cast<int>(*reinterpret_cast<unsigned long*>(prop)) == pid) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable) found = children[i];
      } else if (depth < 2) {
        // The root's children are depth 1 and theirs depth 2, where the walk stops: enough for a
        // window inside a frame. A window of `pid` that is not viewable is passed over without
        // looking inside it.
        self(self, children[i], depth + 1);
      }
      if (prop) XFree(prop);
    }
    if (children) XFree(children);
  };
  visit(visit, DefaultRootWindow(dpy), 1);
  return found;
}

// One start of the runner that is expected to end by itself, with its stderr on a pipe.
struct Later {
  GSubprocess* proc = nullptr;
  // Set by the wait callback, which GLib dispatches from the main context: it stays false, even
  // after the process has ended, until that context is iterated.
  std::shared_ptr<bool> exited = std::make_shared<bool>(false);

  Later(const std::string& data, bool display) {
    g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_PIPE);
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", data.c_str(), TRUE);
    // The launcher passes on this process's environment, so DISPLAY has to be taken out
    // explicitly.
    if (!display) g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
    const char* argv[] = {TEST_BUNDLE_RUNNER, "zarn://verify-email?token=abc", nullptr};
    g_autoptr(GError) error = nullptr;
    proc = g_subprocess_launcher_spawnv(launcher, argv, &error);
    // Throwing here skips the destructor, which therefore never meets a null `proc`.
    if (!proc) throw std::runtime_error(error->message);
    g_subprocess_wait_async(
        proc, nullptr, [](GObject*, GAsyncResult*, gpointer data) { *static_cast<bool*>(data) = true; }, exited.get());
  }
  ~Later() {
    // Reached when a failed ASSERT leaves the test early. After the kill the loop runs for up to 5
    // s, so that the wait callback can set the flag before the members go.
    if (!*exited) {
      g_subprocess_force_exit(proc);
      sorvani::async::runUntil([&] { return *exited; }, 5s);
    }
    g_object_unref(proc);
  }
  int pid() const { return atoi(g_subprocess_get_identifier(proc)); }
  // Ask only after `exited` is true. A process ended by a signal gives -1, which no real exit
  // status equals.
  int status() const { return g_subprocess_get_if_exited(proc) ? g_subprocess_get_exit_status(proc) : -1; }
  std::string stderrText() {
    GInputStream* err = g_subprocess_get_stderr_pipe(proc);
    std::string out;
    char buf[4096];
    // Reads to the end of the pipe, which comes once its writing side is closed. On a running
    // process this would block, so the tests call it after the exit; a second call finds nothing
    // left.
    for (gssize n; (n = g_input_stream_read(err, buf, sizeof buf, nullptr, nullptr)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
};

// The test process itself plays the frozen holder; both tests compare the folder before and after
// the later start.
class FrozenHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = g_dir_make_tmp("frozen-XXXXXX", nullptr);
    // `data()` goes to the runner as XDG_DATA_HOME, and the app's folder is "sorvani" below it;
    // the two must match or the start would find no held lock.
    folder_ = fs::path(dir_) / "data" / "sorvani";
    fs::create_directories(folder_);
    // The holder: it has the lock and never listens.
    lockFd_ = ::open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd_, 0);
    // The lock belongs to this open file, so another process that opens the same path and tries to
    // lock it is refused. LOCK_NB makes a lock that is already taken fail the setup instead of
    // hanging it.
    ASSERT_EQ(::flock(lockFd_, LOCK_EX | LOCK_NB), 0);
    // The temporary stream is closed at the end of the statement, so `sizes()` sees the full file.
    std::ofstream(folder_ / "preferences.json") << R"({"selected_locale":"en"})";
  }
  void TearDown() override {
    ::close(lockFd_);
    fs::remove_all(dir_);
    g_free(dir_);
  }
  std::string data() const { return std::string(dir_) + "/data"; }
  // Equal maps mean the same names with the same sizes: a file added, removed or resized shows up.
  // Contents and times are not compared.
  std::map<std::string, std::uintmax_t> sizes() const {
    std::map<std::string, std::uintmax_t> out;
    for (const auto& e : fs::directory_iterator(folder_)) out[e.path().filename()] = fs::file_size(e.path());
    return out;
  }

  gchar* dir_ = nullptr;
  fs::path folder_;
  int lockFd_ = -1;
};

TEST_F(FrozenHolderTest, TheLearnerIsToldInAWindowThatClosesWithTheKeyboard) {
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr) << "needs an X server (scripts/run-tests)";
  const auto before = sizes();
  Later later(data(), /*display=*/true);
  std::optional<Window> window;
  ASSERT_TRUE(sorvani::async::runUntil(
      [&] {
        window = windowOf(dpy, later.pid());
        // An early end also stops the wait, so a start that shows no window fails at once and not
        // after 20 s.
        return window.has_value() || *later.exited;
      },
      20s));
  ASSERT_TRUE(window) << "no window; ended with " << later.status();
  EXPECT_FALSE(*later.exited);  // it waits for the learner
  char* name = nullptr;
  // Xlib allocates the name and leaves null if the window has none; EXPECT_STREQ reports a null as
  // a failure.
  XFetchName(dpy, *window, &name);
  EXPECT_STREQ(name, "Sorvani");
  if (name) XFree(name);

  // The window manager gives the new window the focus; Return presses its one button.
  XSetInputFocus(dpy, *window, RevertToParent, CurrentTime);
  XSync(dpy, False);
  // The sync only makes sure that the server has handled the focus change. The app still has to
  // read the event about it, and a key sent too early could miss the button.
  std::this_thread::sleep_for(200ms);
  // Fake key events take a keycode, and which code means Return depends on the server's keyboard
  // mapping.
  const KeyCode ret = XKeysymToKeycode(dpy, XK_Return);
  XTestFakeKeyEvent(dpy, ret, True, CurrentTime);
  XTestFakeKeyEvent(dpy, ret, False, CurrentTime);
  // Xlib buffers requests; without this the key might not leave this process while the loop below
  // waits for the exit.
  XSync(dpy, False);
  ASSERT_TRUE(sorvani::async::runUntil([&] { return *later.exited; }, 10s));
  EXPECT_EQ(later.status(), 1);
  const std::string err = later.stderrText();
  EXPECT_NE(err.find("did not take this start over"), std::string::npos);
  // Log lines of GLib and GTK carry these words, so a complaint from the toolkit while showing the
  // window fails the test too.
  EXPECT_EQ(err.find("WARNING"), std::string::npos) << err;
  EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
  EXPECT_EQ(sizes(), before);
  XCloseDisplay(dpy);
}

TEST_F(FrozenHolderTest, WithoutADisplayOnlyStderrSaysIt) {
  const auto before = sizes();
  Later later(data(), /*display=*/false);
  // Nothing is pressed here: the process has to end without waiting for anyone.
  ASSERT_TRUE(sorvani::async::runUntil([&] { return *later.exited; }, 20s));
  EXPECT_EQ(later.status(), 1);
  EXPECT_NE(later.stderrText().find("did not take this start over"), std::string::npos);
  EXPECT_EQ(sizes(), before);
}

TEST(SavedLanguageTest, TheLanguageChosenInTheAppOrGerman) {
  g_autofree gchar* dir = g_dir_make_tmp("lang-XXXXXX", nullptr);
  const fs::path folder(dir);
  struct Case {
    const char* stored;  // nullptr: no file
    const char* language;
  };
  // German is the answer whenever no supported language is stored. The whole value counts:
  // "english" begins with "en" but still gives "de".
  const Case cases[] = {
      {nullptr, "de"},
      {R"({"selected_locale":"en"})", "en"},
      {R"({"a":1,"selected_locale":"fr","b":"x"})", "fr"},
      {R"({"selected_locale":"de"})", "de"},
      {R"({"selected_locale":"es"})", "de"},
      {R"({"selected_locale":"english"})", "de"},
      {R"({"note":"\"selected_locale\":\"en\""})", "de"},  // inside another value
      {"not json at all", "de"},
  };
  for (const auto& c : cases) {
    // The cases share one folder; without the removal the file of the case before would still be
    // there for one that stores nothing.
    fs::remove(folder / "preferences.json");
    if (c.stored) std::ofstream(folder / "preferences.json") << c.stored;
    EXPECT_EQ(sorvani::runner::savedLanguage(folder), c.language) << (c.stored ? c.stored : "(none)");
  }
  fs::remove_all(folder);
}

}  // namespace
