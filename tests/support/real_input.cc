/*
 * Runs the built app as a child process and drives it like a user, with XTest pointer and key
 * events, while reading its state as JSON over a Unix socket. An action moves the pointer or keys
 * through the shared X connection, then sync() waits until the app has handled them, and state()
 * takes a fresh snapshot for the test to check. launch() must have connected the socket before a
 * request is made, and stop() closes it and checks the app's log. Screenshots come from the X root
 * window and feed the colour and contrast helpers.
 */
#include "support/real_input.h"

#include "support/die_with_parent.h"

#include "support/private_session.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib.h>
#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Last: Xlib's macros (None, Success, Bool, ...) would clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace sorvani::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The environment overrides the path built into the tests. A variable that is set but empty counts
// as unset.
std::string bundleRunner() {
  if (const char* p = std::getenv("SORVANI_BUNDLE"); p && *p) return p;
  return SORVANI_TEST_BUNDLE_RUNNER;
}

namespace {

void pause(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// ---- the X connection of the test process -------------------------------------------------

Display* xdisplay() {
  // Opened on first use and shared by the input and window code from then on. If the lambda
  // throws, the static stays uninitialised and the next call tries again.
  static Display* d = [] {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) throw std::runtime_error("no X display (run the tests through scripts/run-tests)");
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor))
      throw std::runtime_error("the X server has no XTest extension");
    return dpy;
  }();
  return d;
}

// A window manager that follows the EWMH convention puts this property on the root window. A
// missing property also returns Success, but with zero items, so the count has to be checked too.
bool windowManagerRunning(Display* dpy) {
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                               &data) == Success &&
            n == 1;
  if (data) XFree(data);
  return ok;
}

// scripts/run-tests starts a window manager; a test run some other way gets one here.
void ensureWindowManager() {
  static bool done = false;
  if (done) return;
  done = true;
  Display* dpy = xdisplay();
  if (windowManagerRunning(dpy)) return;
  gchar* wm = g_find_program_in_path("openbox");
  if (!wm) throw std::runtime_error("no window manager running and openbox is not installed");
  GSubprocessLauncher* l = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_set_child_setup(l, &dieWithParent, nullptr, nullptr);
  GSubprocess* p = g_subprocess_launcher_spawn(l, nullptr, wm, "--sm-disable", nullptr);
  g_object_unref(l);
  // The path was allocated by GLib and is needed until the spawn above has used it.
  g_free(wm);
  if (!p) throw std::runtime_error("cannot start openbox");
  for (auto until = Clock::now() + 10s; Clock::now() < until && !windowManagerRunning(dpy);) pause(50ms);
  // The process object is kept: the window manager lives as long as the tests.
}

// Where a keysym sits in the keymap: keycode and whether Shift reaches it.
struct KeyPlace {
  KeyCode code = 0;
  bool shift = false;
};

// Looks at the first two levels of the first layout group. On a US layout 'a' gives its keycode
// without Shift and 'A' the same keycode with it. A symbol that sits elsewhere, such as behind
// AltGr, gives code 0, and type() then borrows a scratch keycode.
KeyPlace placeOf(Display* dpy, KeySym sym) {
  KeyCode kc = XKeysymToKeycode(dpy, sym);
  if (kc == 0) return {};
  if (XkbKeycodeToKeysym(dpy, kc, 0, 0) == sym) return {kc, false};
  if (XkbKeycodeToKeysym(dpy, kc, 0, 1) == sym) return {kc, true};
  return {};
}

// A keycode without symbols, borrowed for characters the keymap lacks.
KeyCode scratchKeycode(Display* dpy) {
  // Found once and remembered. type() gives this keycode a symbol for a moment, so a later search
  // could not count on finding it empty.
  static KeyCode scratch = [dpy] {
    int lo = 0, hi = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    int per = 0;
    // The map is one flat array with `per` symbols for each keycode, starting at lo. With lo 8 and
    // per 7, keycode 10 owns entries 14 to 20.
    KeySym* map = XGetKeyboardMapping(dpy, KeyCode(lo), hi - lo + 1, &per);
    KeyCode found = 0;
    for (int kc = hi; kc >= lo && !found; --kc) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(kc - lo) * per + i] == NoSymbol;
      if (empty) found = KeyCode(kc);
    }
    XFree(map);
    // Stays 0 when no keycode is empty, which type() reports as an error.
    return found;
  }();
  return scratch;
}

// Latin-1 keysyms equal their code points, so 'é' (0xE9) stays 0xE9. Other characters use X's
// Unicode range: the euro sign U+20AC becomes 0x010020AC. Newline and tab have no printable keysym
// and map to the keys that produce them.
KeySym keysymOf(gunichar ch) {
  if (ch == '\n') return XK_Return;
  if (ch == '\t') return XK_Tab;
  if ((ch >= 0x20 && ch <= 0x7e) || (ch >= 0xa0 && ch <= 0xff)) return ch;
  return 0x01000000 | ch;
}

// A missing or null value gives 0, which callers read as "no window yet".
unsigned long parseUl(const Json& j) { return j.is_number() ? j.get<unsigned long>() : 0; }

// Anything but an object gives a default Rect, and a missing member counts as 0, so callers can
// pass the result of a lookup that found nothing.
Rect rectOf(const Json& j) {
  if (!j.is_object()) return {};
  return {j.value("x", 0), j.value("y", 0), j.value("w", 0), j.value("h", 0)};
}

// Missing members fall back to empty or false. `scroller` and `active` are set just when the reply
// has them, so their absence stays visible to the caller: scrollIntoView() stops when there is no
// scroller.
Control controlOf(const Json& j) {
  Control c;
  c.ref = j.value("ref", "");
  c.id = j.value("id", "");
  c.name = j.value("name", "");
  c.role = j.value("role", "");
  c.type = j.value("type", "");
  c.text = j.value("text", "");
  c.area = j.value("area", "");
  c.rect = rectOf(j.value("rect", Json()));
  c.visible = rectOf(j.value("visible", Json()));
  if (j.contains("scroller")) c.scroller = rectOf(j["scroller"]);
  c.sensitive = j.value("sensitive", false);
  c.focusable = j.value("focusable", false);
  c.focused = j.value("focused", false);
  if (j.contains("active")) c.active = j["active"].get<bool>();
  return c;
}

// Turns an 8-bit sRGB channel into linear light from 0 to 1, as the WCAG luminance formula needs.
// Values up to 10 (10 / 255 = 0.0392) take the straight segment, 11 and above the power curve; 255
// gives exactly 1.
double channel(int v) {
  double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

// ---- state ----------------------------------------------------------------------------------

const Control* AppState::find(const std::string& key) const {
  // A name match beats an id match wherever the two stand in the list, hence two passes. The
  // pointer leads into `controls` and lasts no longer than this state does.
  for (const auto& c : controls)
    if (c.name == key) return &c;
  for (const auto& c : controls)
    if (c.id == key) return &c;
  return nullptr;
}

// Keeps the list's order and does not prefer names. If the first control has the id "save" and the
// second the name "save", find() returns the second while findAll() puts the first in front.
std::vector<const Control*> AppState::findAll(const std::string& key) const {
  std::vector<const Control*> out;
  for (const auto& c : controls)
    if (c.name == key || c.id == key) out.push_back(&c);
  return out;
}

const Text* AppState::findText(const std::string& text) const {
  for (const auto& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

bool AppState::focusIs(const std::string& key) const { return focus && (focus->name == key || focus->id == key); }

// ---- screenshots ------------------------------------------------------------------------------

Screenshot::Pixel Screenshot::at(int rootX, int rootY) const {
  // Takes root window coordinates and clamps them, so a point outside the picture gives the
  // nearest edge pixel. The picture must be at least one pixel wide and high for the clamp to be
  // valid.
  int x = std::clamp(rootX - where.x, 0, width - 1), y = std::clamp(rootY - where.y, 0, height - 1);
  // Rows are packed without padding, three bytes to a pixel: in a picture 100 wide, x 5 and y 2
  // start at byte (2 * 100 + 5) * 3 = 615.
  const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

// Counts exact colours, packed as 0xRRGGBB. The map is ordered and the comparison strict, so a tie
// goes to the smaller packed value. An empty area gives black.
Screenshot::Pixel Screenshot::dominant(const Rect& area) const {
  std::map<int, int> counts;
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) {
      auto p = at(x, y);
      ++counts[(p.r << 16) | (p.g << 8) | p.b];
    }
  int best = 0, n = -1;
  for (auto [c, k] : counts)
    if (k > n) best = c, n = k;
  return {(best >> 16) & 255, (best >> 8) & 255, best & 255};
}

void Screenshot::save(const fs::path& png) const {
  if (!png.parent_path().empty()) fs::create_directories(png.parent_path());
  // The pixbuf borrows the bytes in `rgb` and gets no function to free them, so this object must
  // stay alive and unchanged until the save is done.
  GdkPixbuf* pb = gdk_pixbuf_new_from_data(const_cast<unsigned char*>(rgb.data()), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                           height, width * 3, nullptr, nullptr);
  gdk_pixbuf_save(pb, png.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
}

// The WCAG contrast ratio. The lighter colour goes on top, so the order of the arguments does not
// matter: black and white give 1.05 / 0.05 = 21, two equal colours give 1.
double contrastRatio(Screenshot::Pixel a, Screenshot::Pixel b) {
  auto lum = [](Screenshot::Pixel p) { return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b); };
  double la = lum(a), lb = lum(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// Takes the most frequent colour as the background and returns the highest contrast found against
// it. Blended edge pixels of a glyph therefore do not lower the result. A flat area gives 1.
double strongestContrast(const Screenshot& shot, const Rect& area) {
  const auto bg = shot.dominant(area);
  double best = 1;
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) best = std::max(best, contrastRatio(bg, shot.at(x, y)));
  return best;
}

// Reads the form "#1a2b3c", here 26, 43, 60. A string of another length gives black.
Screenshot::Pixel parseColor(const std::string& hex) {
  unsigned v = 0;
  if (hex.size() == 7) v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
  return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}

// ---- the app process --------------------------------------------------------------------------

RealApp::RealApp(AppOptions options) : options_(std::move(options)) {
  ensureWindowManager();
  if (options_.home.empty()) {
    // A home made here is marked as owned and removed by cleanUp(). One passed in by the caller is
    // left in place, so that a later app can start from its files.
    home_ = fs::temp_directory_path() / ("sorvani-app-" + std::to_string(std::random_device{}()));
    ownHome_ = true;
  } else {
    home_ = options_.home;
  }
  try {
    fs::create_directories(home_);
    if (options_.tourSeen) {
      const auto prefs = home_ / ".local/share/sorvani/preferences.json";
      // An existing preferences file is left as it is, so a home that is used again keeps what the
      // earlier app stored.
      if (!fs::exists(prefs)) {
        fs::create_directories(prefs.parent_path());
        std::ofstream(prefs) << R"({"zarn_product_tour_auto_seen": true})";
      }
    }
    if (options_.ownSession) {
      // A fresh keyring: nothing stored to clear.
      session_ = std::make_unique<PrivateSession>(home_);
    } else if (options_.clearKeyring) {
      // The app's secure store keeps the session tokens in the session keyring.
      static const SecretSchema schema = {
          "app.sorvani.desktop.SecureStorage", SECRET_SCHEMA_NONE, {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}}};
      // The first null ends an empty attribute list, so the match goes by schema and not by one
      // key.
      secret_password_clear_sync(&schema, nullptr, nullptr, nullptr);
    }
    start(options_.args);
  } catch (...) {
    // No destructor runs for a half-made RealApp: its processes and directories go here.
    cleanUp();
    throw;
  }
}

RealApp::~RealApp() { cleanUp(); }

// The order matters: stop() reads the log inside the home directory, and the app should be gone
// before the bus and keyring it uses. Calling this after a partial start is fine, since the parts
// that were not made are skipped.
void RealApp::cleanUp() {
  stop();
  session_.reset();
  if (ownHome_) {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
}

// The home and the private session carry over, so stored preferences and tokens are there for the
// new process. The given arguments replace those in options_.
void RealApp::restart(std::vector<std::string> args) {
  stop();
  start(std::move(args));
}

// Gives the output of the current or latest run so far, or an empty string if there is no such
// file.
std::string RealApp::log() const {
  std::ifstream in(logFile_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void RealApp::start(std::vector<std::string> args) {
  std::vector<std::string> argv{bundleRunner()};
  argv.insert(argv.end(), args.begin(), args.end());
  launch(std::move(argv));
}

// Runs the desktop entry's command for a link, as a desktop would. Returns the command's exit
// status, or -1 if it ran past the limit and was killed or was ended by a signal. Throws if no
// entry handles the scheme or the command cannot start.
int RealApp::openLink(const std::string& uri, std::chrono::milliseconds limit) {
  // Installed for this home as scripts/install-desktop-entry does it.
  const fs::path apps = home_ / ".local/share/applications";
  fs::create_directories(apps);
  const fs::path bundled = fs::path(bundleRunner()).parent_path() / "share/applications";
  std::error_code ec;
  // With the error code, an unreadable bundle directory makes an empty loop instead of an
  // exception. The lookup below then works with the entries already in the home.
  for (const auto& e : fs::directory_iterator(bundled, ec))
    if (e.path().extension() == ".desktop" && !fs::exists(apps / e.path().filename()))
      fs::copy_file(e.path(), apps / e.path().filename());
  // The entry that declares itself the handler of the link's scheme.
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  // A link such as "mailto:a" gives "x-scheme-handler/mailto", the form in which a desktop entry
  // lists a scheme under MimeType.
  const std::string mime = std::string("x-scheme-handler/") + (scheme ? scheme : "");
  g_free(scheme);
  std::optional<std::string> exec;
  for (const auto& e : fs::directory_iterator(apps)) {
    GKeyFile* kf = g_key_file_new();
    if (g_key_file_load_from_file(kf, e.path().c_str(), G_KEY_FILE_NONE, nullptr)) {
      gchar** types = g_key_file_get_string_list(kf, "Desktop Entry", "MimeType", nullptr, nullptr);
      gchar* cmd = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
      // The first entry that matches wins. A key missing from the file leaves `types` or `cmd`
      // null, and both the loop and the frees below accept that.
      for (gchar** t = types; t && *t && !exec; ++t)
        if (mime == *t && cmd) exec = cmd;
      g_strfreev(types);
      g_free(cmd);
    }
    g_key_file_free(kf);
  }
  if (!exec) throw std::runtime_error("no desktop entry handles " + mime + " in " + apps.string());
  gchar** words = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(exec->c_str(), nullptr, &words, &error)) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot read the Exec line " + *exec + ": " + m);
  }
  // %u and %U take the link; the other field codes stand for nothing here.
  std::vector<std::string> argv;
  for (gchar** w = words; *w; ++w) {
    const std::string word = *w;
    // The link goes in as one argument of its own, so no shell quoting applies to it. "app %i %u"
    // becomes two words: app and the link.
    if (word == "%u" || word == "%U") argv.push_back(uri);
    else if (word.size() == 2 && word[0] == '%') continue;
    else argv.push_back(word);
  }
  g_strfreev(words);
  static int links = 0;
  // The number gives each link a log of its own, so its output does not mix with the app's.
  // launcher() gives the process the same home and session bus as the running app.
  GSubprocessLauncher* l = launcher(home_ / ("link-" + std::to_string(++links) + ".log"));
  std::vector<const char*> cargv;
  for (const auto& a : argv) cargv.push_back(a.c_str());
  // cargv points into the strings of argv, which must stay unchanged until the spawn. The null
  // ends the list.
  cargv.push_back(nullptr);
  GSubprocess* p = g_subprocess_launcher_spawnv(l, cargv.data(), &error);
  g_object_unref(l);
  if (!p) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot run " + argv[0] + ": " + m);
  }
  // The identifier goes once the process has been reaped.
  for (auto until = Clock::now() + limit; Clock::now() < until && g_subprocess_get_identifier(p);) pause(20ms);
  int status = -1;
  if (g_subprocess_get_identifier(p)) {
    g_subprocess_force_exit(p);
    g_subprocess_wait(p, nullptr, nullptr);
  } else {
    g_subprocess_wait(p, nullptr, nullptr);
    status = g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : -1;
  }
  g_object_unref(p);
  return status;
}

// Sets up what the app and a link's command have in common: output file, directories and
// environment. socket_ must hold its path before this is called. The caller releases the launcher.
GSubprocessLauncher* RealApp::launcher(const fs::path& log) {
  GSubprocessLauncher* l = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_MERGE);
  g_subprocess_launcher_set_stdout_file_path(l, log.c_str());
  g_subprocess_launcher_set_child_setup(l, &dieWithParent, nullptr, nullptr);

  // The XDG directories are set together with HOME, because inherited values would lead the app
  // out of its home. The memory backend keeps GSettings changes inside the process.
  const std::string h = home_.string();
  for (auto [k, v] : std::map<std::string, std::string>{{"HOME", h},
                                                        {"XDG_DATA_HOME", h + "/.local/share"},
                                                        {"XDG_CONFIG_HOME", h + "/.config"},
                                                        {"XDG_CACHE_HOME", h + "/.cache"},
                                                        {"SORVANI_STATE_PROBE", socket_.string()},
                                                        {"GSETTINGS_BACKEND", "memory"}})
    g_subprocess_launcher_setenv(l, k.c_str(), v.c_str(), TRUE);
  // Without a reader nobody listens on the accessibility bus: the bridge stays unloaded.
  if (options_.screenReader) {
    g_subprocess_launcher_unsetenv(l, "NO_AT_BRIDGE");
  } else {
    g_subprocess_launcher_setenv(l, "NO_AT_BRIDGE", "1", TRUE);
  }
  if (!options_.apiBaseUrl.empty()) {
    g_subprocess_launcher_setenv(l, "SORVANI_API_BASE_URL", options_.apiBaseUrl.c_str(), TRUE);
    g_subprocess_launcher_setenv(l, "SORVANI_WEB_APP_URL", options_.apiBaseUrl.c_str(), TRUE);
    g_subprocess_launcher_setenv(l, "SORVANI_PROBE_URL", (options_.apiBaseUrl + "/health").c_str(), TRUE);
  }
  // The bundle reads its own data; a test-wide SORVANI_DATA_DIR would point elsewhere.
  g_subprocess_launcher_unsetenv(l, "SORVANI_DATA_DIR");
  if (session_)
    for (const auto& [k, v] : session_->env()) g_subprocess_launcher_setenv(l, k.c_str(), v.c_str(), TRUE);
  // Set last, so a variable named by the test wins over those above, the session's included.
  for (const auto& [k, v] : options_.env) g_subprocess_launcher_setenv(l, k.c_str(), v.c_str(), TRUE);
  return l;
}

void RealApp::launch(std::vector<std::string> argvS) {
  static int serial = 0;
  // The counter is shared by the whole test process, so restarts and apps with a common home get
  // different sockets and logs. stop() then judges the output of its own run and not that of an
  // earlier one.
  socket_ = home_ / ("probe-" + std::to_string(++serial) + ".sock");
  logFile_ = home_ / ("app-" + std::to_string(serial) + ".log");
  std::error_code ec;
  fs::remove(socket_, ec);
  // The new process counts from zero and has a new window, so the values kept from the last run
  // must go.
  syncs_ = 0;
  xid_ = 0;

  GSubprocessLauncher* l = launcher(logFile_);
  std::vector<const char*> argv;
  for (const auto& a : argvS) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  process_ = g_subprocess_launcher_spawnv(l, argv.data(), &error);
  g_object_unref(l);
  if (!process_) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + argvS[0] + ": " + m);
  }

  // Connect once the probe listens, then wait for a shown window with a page in it.
  for (auto until = Clock::now() + 30s; fd_ < 0; pause(50ms)) {
    if (Clock::now() > until) throw std::runtime_error("the app did not open its state probe; log:\n" + log());
    // An app that has already exited cannot open its socket, so this fails at once with the log
    // instead of after 30 seconds.
    if (!g_subprocess_get_identifier(process_)) throw std::runtime_error("the app exited at start; log:\n" + log());
    // A new socket for each attempt, because the state of one whose connect failed is unspecified.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      fd_ = fd;
    } else {
      ::close(fd);
    }
  }
  // The window has to exist, have a real width and show a page; before that, focus and size
  // requests would have no useful target.
  if (!waitFor([](const AppState& s) { return s.xid != 0 && s.window.w > 1 && !s.page.empty(); }, 30s))
    throw std::runtime_error("the app window never showed a page; log:\n" + log());
  if (options_.screenReader) startReader();
  // A new window gets the focus from the window manager; ask for it if it has not.
  if (!waitFor([](const AppState& s) { return s.active; }, 3s)) activate();
  if (state().window.w != options_.width || state().window.h != options_.height)
    resize(options_.width, options_.height);
  if (options_.position) {
    // Plain names: a lambda below uses them (clang 14 captures no structured bindings).
    const int x = options_.position->first, y = options_.position->second;
    Display* dpy = xdisplay();
    XMoveWindow(dpy, state().xid, x, y);
    XSync(dpy, False);
    // The window manager puts its frame there; the client area settles just inside it.
    Rect last;
    // Counts looks in a row with an unchanged window. Five of them, within 40 by 60 pixels of the
    // asked position, mean that the move is over. The tolerance leaves room for the frame, and a
    // window that does not get there is accepted after five seconds.
    int still = 0;
    waitFor(
        [&](const AppState& s) {
          still = s.window == last ? still + 1 : 0;
          last = s.window;
          return still >= 5 && std::abs(s.window.x - x) < 40 && std::abs(s.window.y - y) < 60;
        },
        5s);
    waitStill();
  }
}

bool RealApp::activate() {
  Display* dpy = xdisplay();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = state().xid;
  ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager: honoured at once
  ev.xclient.data.l[1] = CurrentTime;
  // The request goes to the root window with the substructure masks, which is how a window manager
  // receives client requests. It may decline, so the result comes from the app's own state.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XSync(dpy, False);
  return waitFor([](const AppState& s) { return s.active; }, 5s);
}

// moveTo(), clickAt(), press(), wheel(), type() and key() call this first. It acts when the test
// gave the window a position; otherwise the app is taken to keep the focus it got at launch, and
// the extra state request is saved.
void RealApp::takeFocus() {
  if (!options_.position || fd_ < 0) return;
  if (!state().active) activate();
}

// The lines of an app's output where GLib, GTK, GDK or ATK report a CRITICAL or a WARNING:
// each is a programming error of the app.
std::vector<std::string> toolkitComplaints(const std::string& log) {
  // Matches lines such as "(app:12): Gtk-WARNING **: text". The two stars are required, and a line
  // of the level Gtk-Message does not match. Static, so the pattern is compiled once.
  static const std::regex kComplaint(
      R"(\b(GLib|GLib-GObject|GLib-GIO|Gtk|Gdk|GdkPixbuf|Atk|atk-bridge|Pango|Gsk)-(CRITICAL|WARNING) \*\*)");
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, kComplaint)) out.push_back(line);
  return out;
}

void RealApp::startReader() {
  readerProgress_ = home_ / "reader.progress";
  readerLog_ = home_ / "reader.log";
  std::error_code ec;
  // A file left by an earlier reader would make waitReaderWalks() start from that reader's count.
  fs::remove(readerProgress_, ec);
  GSubprocessLauncher* l = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_MERGE);
  g_subprocess_launcher_set_stdout_file_path(l, readerLog_.c_str());
  g_subprocess_launcher_set_child_setup(l, &dieWithParent, nullptr, nullptr);
  if (session_)
    for (const auto& [k, v] : session_->env()) g_subprocess_launcher_setenv(l, k.c_str(), v.c_str(), TRUE);
  GError* error = nullptr;
  std::vector<const char*> argv = {SORVANI_TEST_A11Y_READER};
  if (options_.readerPerWalk) argv.push_back("--new-client-each-walk");
  // The reader gets the app's process id and the file to report its progress in. These pointers
  // must stay valid until the spawn.
  argv.insert(argv.end(), {g_subprocess_get_identifier(process_), readerProgress_.c_str(), nullptr});
  reader_ = g_subprocess_launcher_spawnv(l, argv.data(), &error);
  g_object_unref(l);
  if (!reader_) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the screen reader: " + m);
  }
  // The app is on the bus and read whole once before the test goes on.
  if (!waitReaderWalks()) {
    std::string readerOut;
    std::ifstream in(readerLog_);
    // Reading up to a zero byte takes in the whole text file in one call.
    std::getline(in, readerOut, '\0');
    throw std::runtime_error("the screen reader never read the app's tree; its output:\n" + readerOut);
  }
}

// A missing or empty progress file gives 0, so this can be asked before the reader has written
// anything.
long RealApp::readerWalks() const {
  std::ifstream in(readerProgress_);
  long walks = 0;
  in >> walks;
  return walks;
}

// The progress file holds four numbers in a fixed order. From "7 340 12 3" this returns 3.
long RealApp::readerReadsWhileChanging() const {
  std::ifstream in(readerProgress_);
  long walks = 0, objects = 0, events = 0, reads = 0;
  in >> walks >> objects >> events >> reads;
  return reads;
}

// Waits for two more completed walks, not one: the first may have begun before this call and
// missed the latest change, while the second began after it. From a count of 4 it returns at 6.
// False means no reader, a reader that exited, or the limit.
bool RealApp::waitReaderWalks(std::chrono::milliseconds limit) {
  if (!reader_) return false;
  const long from = readerWalks();
  for (auto until = Clock::now() + limit; Clock::now() < until; pause(50ms)) {
    if (readerWalks() >= from + 2) return true;
    if (!g_subprocess_get_identifier(reader_)) return false;
  }
  return false;
}

void RealApp::stopReader() {
  if (!reader_) return;
  // Noted before the signal is sent, so an early death can be told apart from the exit asked for
  // here.
  const bool died = !g_subprocess_get_identifier(reader_);
  g_subprocess_send_signal(reader_, SIGTERM);
  for (auto until = Clock::now() + 10s; Clock::now() < until && g_subprocess_get_identifier(reader_);) pause(20ms);
  if (g_subprocess_get_identifier(reader_)) g_subprocess_force_exit(reader_);
  g_subprocess_wait(reader_, nullptr, nullptr);
  // The reader has to answer SIGTERM by exiting with status 0. One killed by a signal has not
  // exited in this sense and fails the test.
  const bool clean = g_subprocess_get_if_exited(reader_) && g_subprocess_get_exit_status(reader_) == 0;
  g_object_unref(reader_);
  reader_ = nullptr;
  std::string readerOut;
  std::ifstream in(readerLog_);
  std::getline(in, readerOut, '\0');
  std::cout << "[ reader   ] " << readerOut << std::flush;
  if (died || !clean) {
    ADD_FAILURE() << "the screen reader " << (died ? "ended before the app" : "did not end cleanly")
                  << "; its output:\n"
                  << readerOut;
  }
}

void RealApp::stop() {
  // The reader goes first, so that it does not lose the app in the middle of a walk and report
  // that as an error.
  stopReader();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!process_) return;
  g_subprocess_send_signal(process_, SIGTERM);
  // The identifier goes once the process has been reaped.
  for (auto until = Clock::now() + 5s; Clock::now() < until && g_subprocess_get_identifier(process_);) pause(20ms);
  if (g_subprocess_get_identifier(process_)) g_subprocess_force_exit(process_);
  g_subprocess_wait(process_, nullptr, nullptr);
  g_object_unref(process_);
  process_ = nullptr;
  // Read after the process has been reaped, so messages printed during shutdown are included. A
  // complaint fails the test but does not interrupt the cleanup.
  const auto complaints = toolkitComplaints(log());
  if (!complaints.empty()) {
    std::string all;
    for (const auto& c : complaints) all += "\n  " + c;
    ADD_FAILURE() << "the app's toolkit reported " << complaints.size() << " CRITICAL or WARNING line(s):" << all;
  }
}

Json RealApp::wideWidgets(int limit) { return ask("wide " + std::to_string(limit)).value("wide", Json::array()); }

Json RealApp::widthPath() { return ask("widthpath").value("path", Json::array()); }
Json RealApp::heightPath() { return ask("heightpath").value("path", Json::array()); }

// Sends one line and reads one line of JSON back. Requests must not overlap, since the reply is
// taken to end where the received bytes end in a newline. It throws if the app is gone, and so do
// the methods built on it unless they catch that.
Json RealApp::ask(const std::string& request) {
  if (fd_ < 0) throw std::runtime_error("the app is not running");
  const std::string line = request + "\n";
  // Without MSG_NOSIGNAL, writing to an app that has exited would raise SIGPIPE and end the whole
  // test process.
  if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("the app's state probe went away; log:\n" + log());
  std::string reply;
  char buf[65536];
  // A long reply arrives in several pieces, which are collected until the newline.
  while (reply.empty() || reply.back() != '\n') {
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) throw std::runtime_error("the app's state probe went away; log:\n" + log());
    reply.append(buf, static_cast<std::size_t>(n));
  }
  return Json::parse(reply);
}

// Takes a new snapshot on each call, so controls from an earlier state may be out of date. It also
// refreshes xid_, which sync() depends on.
AppState RealApp::state() {
  AppState s;
  s.raw = ask("state");
  const Json& j = s.raw;
  s.route = j.value("route", "");
  s.page = j.value("page", "");
  s.snack = j.value("snack", "");
  if (j.contains("snackRect")) s.snackRect = rectOf(j["snackRect"]);
  if (j.contains("window")) {
    s.window = rectOf(j["window"]);
    s.xid = parseUl(j["window"].value("xid", Json()));
    // A reply without a window leaves the last known window id in place.
    if (s.xid) xid_ = s.xid;
    s.active = j["window"].value("active", false);
  }
  if (j.contains("focus") && j["focus"].is_object()) {
    s.focus = controlOf(j["focus"]);
    s.focus->drawn = j["focus"].value("drawable", false);
  }
  for (const auto& c : j.value("controls", Json::array())) s.controls.push_back(controlOf(c));
  for (const auto& t : j.value("texts", Json::array())) {
    Text x;
    x.ref = t.value("ref", "");
    x.id = t.value("id", "");
    x.text = t.value("text", "");
    x.area = t.value("area", "");
    x.rect = rectOf(t.value("rect", Json()));
    x.visible = rectOf(t.value("visible", Json()));
    x.glyphs = rectOf(t.value("glyphs", Json()));
    x.color = t.value("color", "");
    x.alpha = t.value("alpha", 1.0);
    x.cut = t.value("cut", false);
    for (const auto& line : t.value("lines", Json::array())) x.lines.push_back(line.get<std::string>());
    s.texts.push_back(std::move(x));
  }
  return s;
}

bool RealApp::waitFor(const std::function<bool(const AppState&)>& pred, std::chrono::milliseconds limit) {
  // The predicate runs before the time is checked, so it is tried at least once even with a limit
  // of zero. It may keep values between calls, as the size and position waits do.
  for (auto until = Clock::now() + limit;; pause(30ms)) {
    if (pred(state())) return true;
    if (Clock::now() > until) return false;
  }
}

// Asks for a page as well as the route, so a route that is set before its page exists does not
// count as arrived. A timeout fails the test and names the route last seen.
bool RealApp::waitRoute(const std::string& route, std::chrono::milliseconds limit) {
  std::string last;
  bool ok = waitFor(
      [&](const AppState& s) {
        last = s.route;
        return s.route == route && !s.page.empty();
      },
      limit);
  if (!ok) ADD_FAILURE() << "wanted route " << route << ", at " << last;
  return ok;
}

std::optional<Control> RealApp::waitControl(const std::string& key, std::chrono::milliseconds limit) {
  std::optional<Control> prev;
  for (auto until = Clock::now() + limit;; pause(60ms)) {
    AppState s = state();
    const Control* c = s.find(key);
    // Accepts the control when two looks in a row agree on its ref, place and visible part, so a
    // click does not aim at something still moving. Comparing the ref means that a rebuilt widget
    // with the same name starts the wait again.
    if (c && prev && prev->ref == c->ref && prev->rect == c->rect && prev->visible == c->visible) return *c;
    prev = c ? std::optional<Control>(*c) : std::nullopt;
    if (Clock::now() > until) {
      std::string shown;
      for (const auto& x : s.controls) shown += " [" + x.name + "|" + x.id + "]";
      ADD_FAILURE() << "no control " << key << " on " << s.route << "; shown:" << shown;
      return std::nullopt;
    }
  }
}

// A timeout gives false without failing the test, unlike waitRoute() and waitControl(), so the
// caller must check the result.
bool RealApp::waitFocus(const std::string& key, std::chrono::milliseconds limit) {
  return waitFor([&](const AppState& s) { return s.focusIs(key); }, limit);
}

// Returns once the route and the controls' places have stayed the same for `quiet`. Changes to
// texts or colours do not count. Reaching the limit is no error, so an endless animation delays
// the test without failing it.
void RealApp::waitStill(std::chrono::milliseconds limit, std::chrono::milliseconds quiet) {
  auto shape = [](const AppState& s) {
    std::string out = s.route;
    for (const auto& c : s.controls)
      out += c.ref + std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + "," + std::to_string(c.rect.w) + "," +
             std::to_string(c.rect.h) + ";" + std::to_string(c.visible.h);
    return out;
  };
  std::string prev;
  auto since = Clock::now();
  for (auto until = Clock::now() + limit; Clock::now() < until; pause(60ms)) {
    std::string now = shape(state());
    if (now != prev) {
      prev = now;
      // A change restarts the quiet period. With quiet at 200 ms and a last change seen at 500 ms,
      // the wait ends at the first look from 700 ms on.
      since = Clock::now();
    } else if (Clock::now() - since >= quiet) {
      return;
    }
  }
}

std::vector<std::string> RealApp::hitChain() {
  std::vector<std::string> out;
  for (const auto& w : ask("hit").value("chain", Json::array())) out.push_back(w.value("ref", ""));
  return out;
}

// Returns events with a sequence number above afterSeq: 12 lets 13 and later through. Taking
// lastEventSeq() before an action and passing it here afterwards leaves the events since then.
Json RealApp::events(unsigned long afterSeq) {
  Json all = ask("events").value("events", Json::array());
  Json out = Json::array();
  for (const auto& e : all)
    if (e.value("seq", 0UL) > afterSeq) out.push_back(e);
  return out;
}

unsigned long RealApp::lastEventSeq() { return ask("events").value("seq", 0UL); }

// A figure that the reply lacks becomes -1, which keeps it apart from a real zero.
AppMemory RealApp::memory() {
  Json m = ask("memory");
  return {m.value("heapInUse", -1L), m.value("heapFree", -1L), m.value("rssKb", -1L)};
}

int RealApp::pageWidgets() {
  Json m = ask("widgets");
  return m.value("mapped", Json()).is_number() ? m["mapped"].get<int>() : -1;
}

// ---- input ----------------------------------------------------------------------------------

// Waits until the app has taken in everything sent so far: a property change on its window
// travels behind the input, and the app counts it once read.
void RealApp::sync() {
  Display* dpy = xdisplay();
  XSync(dpy, False);
  if (fd_ < 0) return;
  // state() stores the window id as a side effect. An app without a window has no property to
  // change, so there is nothing to wait for.
  if (!xid_) state();
  const unsigned long xid = xid_;
  if (!xid) return;
  Atom a = XInternAtom(dpy, "_SORVANI_INPUT_SYNC", False);
  // Xlib expects 32-bit property data as an array of long, even where long has 64 bits.
  long v = static_cast<long>(++syncs_);
  XChangeProperty(dpy, xid, a, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&v), 1);
  XSync(dpy, False);
  // Gives up after five seconds without failing; the test's next check then shows whether the
  // input had its effect.
  for (auto until = Clock::now() + 5s; Clock::now() < until; pause(5ms))
    if (idleReached("syncs", syncs_)) return;
}

// Needs both the count and an app with no work pending, since an event may be read before its
// effects are done. A reply without "pending" counts as busy.
bool RealApp::idleReached(const char* counter, unsigned long atLeast) {
  Json idle = ask("idle");
  return idle.value(counter, 0UL) >= atLeast && !idle.value("pending", true);
}

void RealApp::moveTo(int x, int y) {
  takeFocus();
  // The -1 stands for the screen the pointer is on. Coordinates are relative to the root window,
  // as are the rectangles used by click() and hover().
  XTestFakeMotionEvent(xdisplay(), -1, x, y, CurrentTime);
  sync();
}

unsigned long RealApp::buttonsDispatched() {
  if (fd_ < 0) return 0;
  return ask("idle").value("buttons", 0UL);
}

void RealApp::waitButtons(int x, int y, unsigned long atLeast) {
  if (fd_ < 0) return;
  try {
    // Tried before the window check, so a click that has already arrived costs a single request.
    if (idleReached("buttons", atLeast)) return;
    // Only a point on the window is sure to reach the app (a click elsewhere, or on a popup
    // of its own, is not waited for).
    if (!state().window.contains(x, y)) return;
    for (auto until = Clock::now() + 5s; Clock::now() < until; pause(5ms))
      if (idleReached("buttons", atLeast)) return;
  } catch (const std::runtime_error&) {
    // A click that ends the app: what the test asks next reports it.
  }
}

// Moves, settles, then presses and releases, so that the app has handled hover effects before the
// press comes.
void RealApp::clickAt(int x, int y, int button) {
  takeFocus();
  Display* dpy = xdisplay();
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  sync();
  // Read after the sync, when earlier clicks have been counted. A click adds a press and a
  // release: from 6 the wait is for 8. Buttons above 3 are wheel steps and are not waited for.
  const unsigned long before = buttonsDispatched();
  XTestFakeButtonEvent(dpy, button, True, CurrentTime);
  XTestFakeButtonEvent(dpy, button, False, CurrentTime);
  sync();
  // The window manager holds the pointer's events until it has seen the press (click to focus),
  // while keys typed next would pass them: the sync above can return before the click arrives.
  if (button <= 3) waitButtons(x, y, before + 2);
}

// Aims at the centre of the whole rectangle, not of its visible part, so the control should be
// scrolled into view first.
void RealApp::click(const Control& c) { clickAt(c.rect.cx(), c.rect.cy()); }

// Asks the clipboard's owner for its text through X. An empty string can mean an empty clipboard,
// an owner that cannot supply UTF-8, or no answer within the limit.
std::string RealApp::clipboardText(std::chrono::milliseconds limit) {
  Display* dpy = xdisplay();
  // A window of our own receives the converted selection as a property.
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  const Atom target = XInternAtom(dpy, "SORVANI_CLIPBOARD", False);
  XConvertSelection(dpy, clipboard, utf8, target, w, CurrentTime);
  XFlush(dpy);
  std::string out;
  for (auto until = Clock::now() + limit; Clock::now() < until;) {
    XEvent ev;
    // Takes this window's reply alone and leaves other events in the queue.
    if (!XCheckTypedWindowEvent(dpy, w, SelectionNotify, &ev)) {
      pause(10ms);
      continue;
    }
    // No property means that there is no owner or that it refused the conversion.
    if (ev.xselection.property == None) break;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB are read. True deletes the property once it
    // has been read to the end.
    if (XGetWindowProperty(dpy, w, target, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &rest, &data) ==
            Success &&
        data) {
      // `items` counts elements of `format` bits: with format 8 each item is one byte.
      out.assign(reinterpret_cast<char*>(data), items * (format / 8));
      XFree(data);
    }
    break;
  }
  XDestroyWindow(dpy, w);
  XFlush(dpy);
  return out;
}

// Leaves the button down, so a release() with the same button has to follow. One button event is
// expected here, where clickAt() expects two.
void RealApp::press(int x, int y, int button) {
  takeFocus();
  Display* dpy = xdisplay();
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  sync();
  const unsigned long before = buttonsDispatched();
  XTestFakeButtonEvent(dpy, button, True, CurrentTime);
  sync();
  if (button <= 3) waitButtons(x, y, before + 1);
}

void RealApp::release(int button) {
  XTestFakeButtonEvent(xdisplay(), button, False, CurrentTime);
  sync();
}

void RealApp::drag(int fromX, int fromY, int toX, int toY, DragOptions o) {
  Display* dpy = xdisplay();
  const int steps = std::max(1, o.steps);
  press(fromX, fromY, o.button);
  // Multiplying before dividing makes the last step land exactly on the target: from 100 to 200 in
  // 4 steps gives 125, 150, 175 and 200.
  for (int i = 1; i <= steps; ++i) {
    // The server stamps each motion as it handles it: the pauses make the drag's speed.
    XTestFakeMotionEvent(dpy, -1, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, CurrentTime);
    XSync(dpy, False);
    if (o.stepDelay.count() > 0) pause(o.stepDelay);
  }
  sync();
  // Without this the button stays down, so a test can look at the app in the middle of a drag and
  // call release() later.
  if (o.release) release(o.button);
}

void RealApp::click(const std::string& key) {
  if (!scrollIntoView(key)) return;
  // Looked up again after scrolling, because the control's rectangle has moved with the content.
  auto c = waitControl(key);
  if (!c) return;
  click(*c);
}

void RealApp::hover(const std::string& key) {
  if (!scrollIntoView(key)) return;
  if (auto c = waitControl(key)) moveTo(c->rect.cx(), c->rect.cy());
}

// Positive steps go down or right, negative ones up or left: wheel(-3) clicks button 4 three
// times. With zero steps the pointer still moves to `at`.
void RealApp::wheel(int steps, std::optional<std::pair<int, int>> at, bool sideways) {
  takeFocus();
  Display* dpy = xdisplay();
  if (at) XTestFakeMotionEvent(dpy, -1, at->first, at->second, CurrentTime);
  // Buttons 6 and 7: a tilted wheel or a touchpad's sideways stroke.
  const int button = sideways ? (steps > 0 ? 7 : 6) : (steps > 0 ? 5 : 4);
  for (int i = 0; i < std::abs(steps); ++i) {
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
  }
  sync();
}

bool RealApp::scrollIntoView(const std::string& key, int rank) {
  // The rank-th control of that name (findAll's order), as the caller counts them.
  auto nth = [&](const AppState& st) -> std::optional<Control> {
    // Rank 0 goes through find(), where a name beats an id. Higher ranks count in findAll()'s
    // plain list order.
    if (rank == 0) {
      const Control* f = st.find(key);
      return f ? std::optional<Control>(*f) : std::nullopt;
    }
    auto all = st.findAll(key);
    return static_cast<int>(all.size()) > rank ? std::optional<Control>(*all[rank]) : std::nullopt;
  };
  std::optional<Control> c;
  if (rank == 0) {
    c = waitControl(key);
  } else if (!waitFor([&](const AppState& st) { return (c = nth(st)).has_value(); })) {
    ADD_FAILURE() << "no control " << key << " #" << rank;
  }
  if (!c) return false;
  // The number of rounds is bounded, so content that keeps shifting cannot hold the test forever.
  // A control 600 high in a scroller 400 high counts as inside once 400 of it are visible.
  for (int round = 0; round < 40; ++round) {
    // Fully inside its visible part (or as much of it as fits).
    const bool inside =
        c->onScreen() && (c->visible.h >= std::min(c->rect.h, c->scroller ? c->scroller->h : c->rect.h));
    if (inside) return true;
    if (!c->scroller) break;
    // Wheel over the scrolled window, away from its edges.
    const Rect& s = *c->scroller;
    // Down for what lies below; sideways for what a row that scrolls sideways hides.
    const bool sideways = c->rect.cx() < s.x || c->rect.cx() >= s.x + s.w;
    // For a scroller at x 0 and 400 wide, a control centred at x 450 lies outside sideways and
    // beyond the middle at 200, so the wheel goes right. Otherwise the vertical centres decide
    // between up and down.
    const int dir = sideways ? (c->rect.cx() > s.cx() ? 1 : -1) : (c->rect.cy() > s.cy() ? 1 : -1);
    // One notch at a time, then a new look, so the control is not carried past the view. The
    // pointer sits a tenth of the width in from the left edge, and at least 4 pixels.
    wheel(dir, std::make_pair(s.x + std::max(4, s.w / 10), s.cy()), sideways);
    waitStill(1500ms);
    AppState st = state();
    const auto n = nth(st);
    if (!n) break;
    // A rectangle that did not change means that the end of the scroll range is reached or that
    // something else took the wheel; more rounds would not help.
    if (n->rect == c->rect) {  // the wheel moved nothing
      c = *n;
      break;
    }
    c = *n;
  }
  // After the loop a control that is partly visible is accepted as well; one that is not on screen
  // fails the test.
  if (c->onScreen()) return true;
  const Rect w = state().window;
  ADD_FAILURE() << "cannot scroll " << key << " into view with the wheel (at y " << c->rect.y << ", visible h "
                << c->visible.h << "; the window's client area " << w.w << "x" << w.h << " at " << w.x << "," << w.y
                << ")";
  return false;
}

void RealApp::type(const std::string& text) {
  takeFocus();
  Display* dpy = xdisplay();
  const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
  const gchar* p = text.c_str();
  bool remapped = false;
  // Steps by UTF-8 characters, not bytes, so `text` must be valid UTF-8.
  for (; *p; p = g_utf8_next_char(p)) {
    const KeySym sym = keysymOf(g_utf8_get_char(p));
    KeyPlace place = placeOf(dpy, sym);
    if (place.code == 0) {
      KeyCode kc = scratchKeycode(dpy);
      if (kc == 0) throw std::runtime_error("no free keycode to type this character");
      // The same symbol on both levels, so the state of Shift does not change what is typed.
      KeySym syms[2] = {sym, sym};
      // Let the app take in the earlier keys before the map changes under them.
      sync();
      XChangeKeyboardMapping(dpy, kc, 2, syms, 1);
      XSync(dpy, False);
      place = {kc, false};
      remapped = true;
    }
    if (place.shift) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy, place.code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, place.code, False, CurrentTime);
    if (place.shift) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    if (remapped) {
      // The app looks up the symbol when it reads the key event, so the borrowed keycode must keep
      // its meaning until the app has taken the key in.
      sync();
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(dpy, place.code, 2, none, 1);
      remapped = false;
    }
  }
  sync();
}

// Takes names such as "ctrl+shift+Tab". The combination is resolved in full before the first key
// goes down, so an unknown name throws without leaving a modifier held.
void RealApp::key(const std::string& combo) {
  takeFocus();
  Display* dpy = xdisplay();
  std::vector<KeyCode> mods;
  std::string rest = combo;
  // Takes modifiers off the front: "ctrl+shift+Tab" leaves "shift+Tab", then "Tab", which has no
  // plus and ends the loop.
  for (;;) {
    auto plus = rest.find('+');
    if (plus == std::string::npos || plus == rest.size() - 1) break;
    std::string m = rest.substr(0, plus);
    rest = rest.substr(plus + 1);
    KeySym ms = m == "shift" ? XK_Shift_L : m == "ctrl" ? XK_Control_L : m == "alt" ? XK_Alt_L : NoSymbol;
    if (ms == NoSymbol) throw std::runtime_error("unknown modifier " + m);
    mods.push_back(XKeysymToKeycode(dpy, ms));
  }
  // The last part is an X keysym name, such as Return or Escape. Shift is not added for an
  // upper-case letter, so a capital is asked for as "shift+a".
  KeySym sym = XStringToKeysym(rest.c_str());
  if (sym == NoSymbol) throw std::runtime_error("unknown key " + rest);
  KeyCode kc = XKeysymToKeycode(dpy, sym);
  if (kc == 0) throw std::runtime_error("key not in the keymap: " + rest);
  for (KeyCode m : mods) XTestFakeKeyEvent(dpy, m, True, CurrentTime);
  XTestFakeKeyEvent(dpy, kc, True, CurrentTime);
  XTestFakeKeyEvent(dpy, kc, False, CurrentTime);
  // Released in reverse order, so the modifiers are nested around the key as when typed by hand.
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
  sync();
}

bool RealApp::tabTo(const std::string& key, int limit) {
  std::string trail;
  // Looks before pressing, so a control that already has the focus needs no Tab. A limit of 3
  // allows three presses and four looks. The trail lists the stops passed, for the failure
  // message.
  for (int i = 0; i <= limit; ++i) {
    AppState s = state();
    if (s.focusIs(key)) return true;
    trail += " " + (s.focus ? (s.focus->name.empty() ? s.focus->id : s.focus->name) : std::string("(none)"));
    if (i < limit) tab();
  }
  ADD_FAILURE() << "Tab never reached " << key << ":" << trail;
  return false;
}

// ---- window ---------------------------------------------------------------------------------

bool RealApp::resize(int width, int height) {
  Display* dpy = xdisplay();
  const unsigned long xid = state().xid;
  XResizeWindow(dpy, xid, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(dpy, False);
  // The window manager keeps the window at least as large as its content needs: wait for
  // the asked size, or for the size to settle short of it.
  Rect last;
  // Ten unchanged looks in a row mean that the window has settled at another size and end the wait
  // early.
  int still = 0;
  bool ok = waitFor(
      [&](const AppState& s) {
        if (s.window.w == width && s.window.h == height) return true;
        still = s.window == last ? still + 1 : 0;
        last = s.window;
        return still >= 10;
      },
      5s);
  waitStill();
  const Rect now = state().window;
  // The wait also succeeds for a window that settled short of the asked size, so the final size
  // decides the result.
  return ok && now.w == width && now.h == height;
}

Screenshot RealApp::screenshot() {
  sync();
  AppState s = state();
  Display* dpy = xdisplay();
  Screenshot shot;
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
  Rect r = s.window;
  // Cuts off what hangs over the right or bottom of the screen, because XGetImage rejects an area
  // outside it. A window at x 1800 and 300 wide on a screen of 1920 keeps 120. `where` holds the
  // reduced area, so at() still translates correctly.
  r.w = std::min(r.w, sw - r.x);
  r.h = std::min(r.h, sh - r.y);
  shot.where = r;
  shot.width = r.w;
  shot.height = r.h;
  // Reads the root window and not the app's own, so menus and other windows lying over it appear
  // as a user would see them.
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                          AllPlanes, ZPixmap);
  if (!img) throw std::runtime_error("XGetImage failed");
  shot.rgb.resize(static_cast<std::size_t>(r.w) * r.h * 3);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      unsigned long px = XGetPixel(img, x, y);
      unsigned char* o = &shot.rgb[(static_cast<std::size_t>(y) * r.w + x) * 3];
      // Expects red, green and blue in bits 16 to 23, 8 to 15 and 0 to 7 of a pixel: 0x1a2b3c
      // gives 26, 43, 60.
      o[0] = (px >> 16) & 255;
      o[1] = (px >> 8) & 255;
      o[2] = px & 255;
    }
  XDestroyImage(img);
  return shot;
}

// Does nothing unless SORVANI_SHOTS names a directory, so tests can call it freely. It waits for a
// still layout first, to avoid a picture taken in the middle of a transition.
void RealApp::shot(const std::string& name) {
  const char* dir = std::getenv("SORVANI_SHOTS");
  if (!dir || !*dir) return;
  waitStill();
  screenshot().save(fs::path(dir) / (name + ".png"));
}

}  // namespace sorvani::testing
