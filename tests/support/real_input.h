#pragma once
// Drives the real bundle (runner, engine, libapp.so in SorvaniView) as a learner would: the
// app runs as its own process on the X server of the test session, and every action is
// real input sent through the X server with XTest (pointer moves, clicks, the wheel, keys).
// What the tests assert on is read back from the app's state probe (SORVANI_STATE_PROBE, a
// read-only socket: route, focus, controls with their on-screen geometry, texts, events that
// reached widgets). Every wait polls that state until a deadline; nothing sleeps blindly.
//
//   RealApp app({.apiBaseUrl = backend.baseUrl()});
//   app.click("Anmelden");                 // by accessible name or widget name
//   app.type("demo@sorvani.test");
//   app.key("Tab");
//   ASSERT_TRUE(app.waitRoute("/home"));
//
// Two learners at once: each app with its own session bus and keyring, side by side.
//   RealApp a({.apiBaseUrl = url, .width = 920, .ownSession = true, .position = {{0, 0}}});
//   RealApp b({.apiBaseUrl = url, .width = 920, .ownSession = true, .position = {{980, 0}}});
//   b.openLink("zarn://...");              // through the app's desktop entry

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _GSubprocess GSubprocess;
typedef struct _GSubprocessLauncher GSubprocessLauncher;

namespace sorvani::testing {

using namespace std::chrono_literals;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

// A control on screen: buttons, entries, switches and anything that takes the focus.
// `rect` and `visible` are in root-window coordinates; `visible` is the part that the
// scrolled windows and the window itself leave uncovered.
struct Control {
  std::string ref;   // unique while the widget lives
  std::string id;    // the widget name
  std::string name;  // the accessible name
  std::string role, type, text;
  // "page", "chrome" (shell sidebar and bars), "overlay" (snack bars), "frame", "popup" (an
  // open drop-down menu's items), "dialog" (a dialog window of the app's window)
  std::string area;
  Rect rect, visible;
  std::optional<Rect> scroller;  // the visible part of the scrolled window holding it
  bool sensitive = false, focusable = false, focused = false;
  bool drawn = true;           // shown on screen (the focus may sit on a hidden widget)
  std::optional<bool> active;  // toggles and switches
  // Its centre can be clicked: it lies in the visible part.
  bool onScreen() const { return !visible.empty() && visible.contains(rect.cx(), rect.cy()); }
};

struct Text {
  std::string ref, id, text;
  std::string area;            // as for controls
  Rect rect, visible, glyphs;  // glyphs: where the laid-out text is
  std::string color;           // "#rrggbb", the label's foreground
  double alpha = 1;
  bool cut = false;                // shown shortened with an ellipsis
  std::vector<std::string> lines;  // the text of each line as laid out
};

// The app's memory as malloc and the kernel see it.
struct AppMemory {
  long heapInUse = -1;  // bytes handed out by malloc (arenas and mapped blocks)
  long heapFree = -1;   // bytes malloc holds free
  long rssKb = -1;
};

struct AppState {
  std::string route, page, snack;
  std::optional<Rect> snackRect;
  Rect window;  // the client area
  unsigned long xid = 0;
  bool active = false;
  std::optional<Control> focus;  // ref, id, name, type, area and drawn are set
  std::vector<Control> controls;
  std::vector<Text> texts;
  nlohmann::json raw;

  // By accessible name first, then by widget name; the first shown match, or null.
  const Control* find(const std::string& nameOrId) const;
  std::vector<const Control*> findAll(const std::string& nameOrId) const;
  const Text* findText(const std::string& text) const;  // a label showing exactly `text`
  bool focusIs(const std::string& nameOrId) const;
};

// A screenshot of the app window's client area.
struct Screenshot {
  int width = 0, height = 0;
  Rect where;                      // in root coordinates
  std::vector<unsigned char> rgb;  // width * height * 3
  struct Pixel {
    int r, g, b;
  };
  Pixel at(int rootX, int rootY) const;  // root coordinates
  void save(const std::filesystem::path& png) const;
  // The most frequent colour in `area` (root coordinates): the background behind text.
  Pixel dominant(const Rect& area) const;
};

// WCAG relative-luminance contrast of two colours (1..21).
double contrastRatio(Screenshot::Pixel a, Screenshot::Pixel b);
// How well whatever is drawn in `area` stands out: the contrast between the area's most
// frequent colour (its background) and the pixel farthest from it (the core of a glyph
// stroke or an icon line). Cheap and independent of antialiasing at the edges.
double strongestContrast(const Screenshot& shot, const Rect& area);
Screenshot::Pixel parseColor(const std::string& hex);

struct AppOptions {
  std::string apiBaseUrl;         // the back end the app talks to (required for signed flows)
  std::vector<std::string> args;  // command-line arguments of the runner
  // The app's home (data, preferences, cache). Empty: a fresh directory for this RealApp,
  // removed when it goes. Give the same path to two starts to keep the data between them.
  std::filesystem::path home;
  int width = 1280, height = 720;
  std::map<std::string, std::string> env;  // extra environment for the app
  bool clearKeyring = true;                // start without stored tokens
  // A home without preferences starts with the guided tour marked as seen, so that a sign-in
  // lands on the page a test expects; the tour's own tests set this to false.
  bool tourSeen = true;
  // A D-Bus session bus and an unlocked keyring of its own (and a runtime directory), started
  // and ended with the RealApp: two apps then sign in as two learners side by side.
  bool ownSession = false;
  // Where the window goes on the screen (its client area's top left); two apps placed apart
  // each get the clicks at their controls, and an app takes the focus before its input.
  std::optional<std::pair<int, int>> position;
  // The app with its accessibility bridge loaded and a screen reader attached that reads the
  // whole accessible tree over and over (and the source of each event) while the test walks;
  // a toolkit complaint those reads bring out fails the test like any other.
  bool screenReader = false;
  // With `screenReader`: every walk by a new client that joins the bus and leaves again, as
  // readers and other assistive tools come and go (a new client makes the bridge list every
  // object it still holds).
  bool readerPerWalk = false;
};

class PrivateSession;

class RealApp {
 public:
  explicit RealApp(AppOptions options);
  ~RealApp();  // ends the app (SIGTERM, then waits)
  RealApp(const RealApp&) = delete;
  RealApp& operator=(const RealApp&) = delete;

  // Ends the app and starts it again with the same home (the keyring is kept).
  void restart(std::vector<std::string> args = {});
  // Opens a link as the desktop does: runs the command of the desktop entry that handles the
  // link's scheme (the bundle's entry, installed in this app's home) with the link for %u,
  // in this app's environment, while the app runs. That start hands the link to the running
  // app and ends; this waits for it and returns its exit status (-1: it did not end within
  // `limit` and was killed). This RealApp goes on driving the running app.
  int openLink(const std::string& uri, std::chrono::milliseconds limit = 20s);
  // Asks the window manager to make the app's window the active one (for the keys), and
  // waits until it is.
  bool activate();
  const std::filesystem::path& home() const { return home_; }
  // What the app printed on stdout and stderr so far.
  std::string log() const;
  // With `screenReader`: how many whole walks of the accessible tree the reader has finished.
  long readerWalks() const;
  // With `screenReader`: how many times the reader read the app's whole cache within half a
  // second of the app's tree changing (a page going, a slide coming): the reads a walk made
  // during its transitions.
  long readerReadsWhileChanging() const;
  // Waits until the reader has read the whole tree twice more from now (the page shown now
  // is read whole at least once); false after `limit`.
  bool waitReaderWalks(std::chrono::milliseconds limit = 60s);

  // ---- reading state (polls; never sleeps blindly) ----
  AppState state();
  bool waitFor(const std::function<bool(const AppState&)>& pred, std::chrono::milliseconds limit = 15s);
  bool waitRoute(const std::string& route, std::chrono::milliseconds limit = 15s);
  // Waits until the control is shown and its rectangle holds still; fails the test if not.
  std::optional<Control> waitControl(const std::string& nameOrId, std::chrono::milliseconds limit = 15s);
  bool waitFocus(const std::string& nameOrId, std::chrono::milliseconds limit = 5s);
  // Waits until the route and the controls' places stay the same for `quiet` (reads 60 ms apart).
  void waitStill(std::chrono::milliseconds limit = 5s, std::chrono::milliseconds quiet = 60ms);
  // The widget chain (innermost first) that owns the window under the pointer now.
  std::vector<std::string> hitChain();
  // Events that reached widgets (probe log): each {seq, signal, ref, id, name, type}.
  nlohmann::json events(unsigned long afterSeq = 0);
  unsigned long lastEventSeq();
  AppMemory memory();
  // How many widgets the shown page maps, internal ones included; -1 without a page.
  int pageWidgets();

  // ---- real input through the X server ----
  void moveTo(int rootX, int rootY);
  void clickAt(int rootX, int rootY, int button = 1);
  // Scrolls it into view with the wheel if needed, moves to its centre and clicks.
  void click(const std::string& nameOrId);
  void click(const Control& c);
  void hover(const std::string& nameOrId);
  // A pointer drag: press at `from`, `steps` motions evenly to `to` about `stepDelay` apart
  // (the app sees a real drag with the speed that gives), then release there. With
  // `release` false the button stays down (look at the screen mid-drag, then release()).
  struct DragOptions {
    int steps = 12;
    std::chrono::milliseconds stepDelay = 16ms;
    bool release = true;
    int button = 1;
  };
  void drag(int fromX, int fromY, int toX, int toY, DragOptions options);
  void drag(int fromX, int fromY, int toX, int toY) { drag(fromX, fromY, toX, toY, DragOptions{}); }
  // The parts of a drag, for the rare test that needs them apart.
  void press(int rootX, int rootY, int button = 1);
  void release(int button = 1);
  // Wheel steps at a point (positive: down, or right when sideways), or over the pointer's
  // current place.
  void wheel(int steps, std::optional<std::pair<int, int>> at = std::nullopt, bool sideways = false);
  // Wheels the control's scrolled window until its centre is visible; false if it never is.
  // `rank` picks among controls of the same name (in AppState::findAll's order).
  bool scrollIntoView(const std::string& nameOrId, int rank = 0);
  // Types text (any Unicode; characters missing from the keymap are mapped for the moment).
  void type(const std::string& text);
  // One key by X keysym name ("Tab", "Return", "Escape", "BackSpace", "a", ...), with
  // modifiers as "shift+Tab", "ctrl+a".
  void key(const std::string& combo);
  void tab() { key("Tab"); }
  void shiftTab() { key("shift+Tab"); }
  void enter() { key("Return"); }
  void escape() { key("Escape"); }
  // Presses Tab until the named control has the focus; false after `limit` presses.
  bool tabTo(const std::string& nameOrId, int limit = 60);

  // The text the app put on the clipboard (the X CLIPBOARD selection), "" when there is none.
  std::string clipboardText(std::chrono::milliseconds limit = 3s);

  // ---- window ----
  // Asks the window manager for a new client size and waits until the app has it.
  bool resize(int width, int height);
  Screenshot screenshot();
  // Saves a screenshot when SORVANI_SHOTS names a directory (for looking at by hand).
  void shot(const std::string& name);
  // The innermost shown widgets whose minimum width is over `limit` (type, name, minimum and
  // their children's): what keeps a page from the width asked of it.
  nlohmann::json wideWidgets(int limit);
  // From the window down, always into the child with the largest minimum width (height).
  nlohmann::json widthPath();
  nlohmann::json heightPath();

 private:
  void start(std::vector<std::string> args);
  void launch(std::vector<std::string> argv);
  // A launcher with this app's environment, its output into `log`.
  GSubprocessLauncher* launcher(const std::filesystem::path& log);
  void stop();
  void startReader();
  void stopReader();
  void cleanUp();
  void takeFocus();  // before input, when the screen is shared with another app
  nlohmann::json ask(const std::string& request);
  // Returns once the app has handled the input sent so far, except a click the window manager
  // still holds (clickAt and press wait for theirs with waitButtons).
  void sync();
  // The probe's counter `counter` has reached `atLeast` and no event waits in the app's queue.
  bool idleReached(const char* counter, unsigned long atLeast);
  // The button presses and releases the app has dispatched; waiting until they reach
  // `atLeast`, when (x, y) is on the window.
  unsigned long buttonsDispatched();
  void waitButtons(int x, int y, unsigned long atLeast);
  AppOptions options_;
  std::filesystem::path home_, socket_, logFile_;
  bool ownHome_ = false;
  std::unique_ptr<PrivateSession> session_;
  GSubprocess* process_ = nullptr;
  GSubprocess* reader_ = nullptr;
  std::filesystem::path readerProgress_, readerLog_;
  int fd_ = -1;
  unsigned long syncs_ = 0, xid_ = 0;
};

// Path of the built bundle's runner: $SORVANI_BUNDLE, else the build tree's bundle/sorvani.
std::string bundleRunner();

}  // namespace sorvani::testing
